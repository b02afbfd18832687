/*
 * Starts libcurl once per process and builds command lists owned by CommandList.
 */
#include "ftp/CurlHandles.h"

namespace ladewart {

bool GlobalInit()
{
    // The static runs curl_global_init once; a failure is remembered, never retried.
    static const bool ok = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return ok;
}

CommandList Commands(const QStringList& commands)
{
    CommandList list;
    for (const QString& command : commands) {
        curl_slist* grown = curl_slist_append(list.get(), command.toUtf8().constData());
        if (!grown)
            return {};
        static_cast<void>(list.release()); // the same list, now one longer
        list.reset(grown);
    }
    return list;
}

} // namespace ladewart
