// Owning wrappers of libcurl's handles and lists, for the FTP implementation only.
#pragma once

#include <curl/curl.h>

#include <QStringList>

#include <memory>

namespace ladewart {

struct EasyDeleter
{
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct MultiDeleter
{
    void operator()(CURLM* handle) const { curl_multi_cleanup(handle); }
};
struct ListDeleter
{
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using EasyHandle = std::unique_ptr<CURL, EasyDeleter>;
using MultiHandle = std::unique_ptr<CURLM, MultiDeleter>;
using CommandList = std::unique_ptr<curl_slist, ListDeleter>;

// Initialises libcurl once for the whole program; false when it cannot be used.
bool GlobalInit();

// The commands as a libcurl list; empty when one could not be added.
CommandList Commands(const QStringList& commands);

} // namespace ladewart
