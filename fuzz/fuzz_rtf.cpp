// A rich-text file of the start-up windows turned into the HTML their text boxes show.
#include <string_view>

#include "fuzz/FuzzSupport.h"
#include "platform/forms/RichText.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    (void)forms::RtfToHtml(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
