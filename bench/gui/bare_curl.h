// A floor program built with BARE_WITH_CURL links and initialises libcurl as pallimo's main does
// for its downloads; without it, libcurl is not linked at all.
#pragma once

#ifdef BARE_WITH_CURL
#include <curl/curl.h>
inline void InitCurlAsPallimoDoes() {
    curl_global_init(CURL_GLOBAL_DEFAULT);
}
#else
inline void InitCurlAsPallimoDoes() {}
#endif
