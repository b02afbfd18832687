#include "ftp/TransferLoop.h"

#include <algorithm>

namespace ladewart {

// libcurl's own loop (curl_easy_perform) sleeps up to a second whenever a step is due but no
// socket is to be watched, as after a passive-mode reply in libcurl 7.88: one file in ten waited a
// second. This loop waits only for what libcurl names, and goes on at once otherwise.
CURLcode RunTransferLoop(MultiHandle& multi, CURL* easy, curl_socket_t& controlSocket)
{
    if (!multi) {
        multi.reset(curl_multi_init());
        // libcurl keeps no connection but the one whose folder is known here.
        if (multi)
            curl_multi_setopt(multi.get(), CURLMOPT_MAXCONNECTS, 1L);
    }
    if (!multi || curl_multi_add_handle(multi.get(), easy) != CURLM_OK)
        return CURLE_OUT_OF_MEMORY;
    int running = 0;
    CURLMcode status = curl_multi_perform(multi.get(), &running);
    while (status == CURLM_OK && running > 0) {
        long dueMs = -1;
        fd_set readable;
        fd_set writable;
        fd_set failed;
        FD_ZERO(&readable);
        FD_ZERO(&writable);
        FD_ZERO(&failed);
        int highestSocket = -1;
        if (curl_multi_timeout(multi.get(), &dueMs) != CURLM_OK ||
            curl_multi_fdset(multi.get(), &readable, &writable, &failed, &highestSocket) != CURLM_OK)
            break;
        // No socket to watch: only a short pause, so that a state that does not move cannot spin.
        const long longestMs = highestSocket < 0 ? 1L : 1000L;
        const long waitMs = dueMs < 0 ? longestMs : std::min(dueMs, longestMs);
        status = curl_multi_poll(multi.get(), nullptr, 0, int(waitMs), nullptr);
        if (status == CURLM_OK)
            status = curl_multi_perform(multi.get(), &running);
    }
    CURLcode code = status == CURLM_OK ? CURLE_OK : CURLE_OUT_OF_MEMORY;
    int queued = 0;
    while (const CURLMsg* message = curl_multi_info_read(multi.get(), &queued))
        if (message->msg == CURLMSG_DONE && message->easy_handle == easy)
            code = message->data.result;
    // Asked while the handle is still in the multi handle: afterwards libcurl no longer knows.
    if (curl_easy_getinfo(easy, CURLINFO_ACTIVESOCKET, &controlSocket) != CURLE_OK)
        controlSocket = CURL_SOCKET_BAD;
    curl_multi_remove_handle(multi.get(), easy);
    return code;
}

} // namespace ladewart
