// A rich-text file of the start-up windows turned into the HTML their text boxes show.
#include <cstdlib>
#include <string_view>

#include "fuzz/FuzzSupport.h"
#include "platform/forms/RichText.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view rtf(reinterpret_cast<const char*>(data), size);
    // Whatever follows its opening, a rich-text file converts; anything else is refused.
    if (forms::RtfToHtml(rtf).has_value() != rtf.starts_with("{\\rtf")) std::abort();
    return 0;
}
