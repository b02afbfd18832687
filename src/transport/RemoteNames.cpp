#include "transport/RemoteNames.h"

#include <algorithm>

namespace ladewart {

namespace {

// No leading dot: some servers (pure-ftpd -x) refuse every name that starts with one.
const QString temporarySuffix = QStringLiteral(".ladewart-tmp");

} // namespace

QString temporaryName(const QString& remoteName)
{
    return remoteName + temporarySuffix;
}

bool isTemporaryName(const QString& name)
{
    // Also the names of earlier versions, which began with a dot.
    return name.endsWith(temporarySuffix) && name.size() > temporarySuffix.size();
}

bool isSendable(QStringView text)
{
    // libcurl refuses every control character in a URL path, so a name carries none.
    return std::none_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x20; });
}

} // namespace ladewart
