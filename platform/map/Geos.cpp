/*
 * Two function-local statics, made on first use, hold the GEOS handle and its error text; the
 * handler installed with the handle writes the text that LastError copies out.
 */
#include "platform/map/Geos.h"


namespace map::geos {
namespace {

std::string& ErrorText() {
    static std::string text;
    return text;
}

void OnError(const char* message, void*) { ErrorText() = message ? message : ""; }

}  // namespace

GEOSContextHandle_t Context() {
    static GEOSContextHandle_t context = [] {
        GEOSContextHandle_t c = GEOS_init_r();
        GEOSContext_setErrorMessageHandler_r(c, OnError, nullptr);
        return c;
    }();
    return context;
}

std::string LastError() { return ErrorText(); }

}  // namespace map::geos
