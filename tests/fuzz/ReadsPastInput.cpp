// A target with a fault on purpose: it reads the byte after its input. Its replay must fail under
// AddressSanitizer, which shows that the replay hands a target no more than the input's bytes.
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    volatile uint8_t past = data[size];
    (void)past;
    return 0;
}
