// The two yes/no tests applied to every candidate of the poll cycle: known file type and not ignored.
#include "engine/TransferFilters.h"

#include "settings/WatchSettings.h"
#include "util/PathHelpers.h"

#include <QStringList>

namespace ladewart {

namespace {

// Items stand between single blanks; runs of blanks only make empty items, which count for nothing.
QStringList Items(const QString& setting)
{
    return setting.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

bool EndsWithItemOf(const QString& setting, const QString& path)
{
    const QStringList items = Items(setting);
    for (const QString& item : items) {
        if (path.endsWith(item, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

} // namespace

bool IsKnownFileType(const WatchSettings& settings, const QString& path, bool& binary)
{
    // The text list goes first, so an ending listed in both travels in ASCII mode.
    if (EndsWithItemOf(settings.textTypes(), path)) {
        binary = false;
        return true;
    }
    if (EndsWithItemOf(settings.binaryTypes(), path)) {
        binary = true;
        return true;
    }
    return false;
}

bool IsNotIgnored(const WatchSettings& settings, const QString& path)
{
    const QStringList items = Items(settings.ignorePatterns());
    if (items.isEmpty())
        return true;
    // Only the part below the watched folder counts, with its leading separator: a watched folder
    // that itself lies below /tmp or ~/Templates must not pass over every file in it.
    const QString watched = WithTrailingBackslash(settings.localDir());
    const QString below = !settings.localDir().isEmpty() && path.startsWith(watched, Qt::CaseInsensitive) &&
                                  path.size() > watched.size()
                              ? path.mid(watched.size() - 1)
                              : path;
    // Patterns written on Windows ("\temp") keep working on paths with "/", and the other way round.
    const QString normalizedPath = ConvertSlashes(below, int(SlashDirection::ToRemote));
    for (const QString& item : items) {
        if (normalizedPath.contains(ConvertSlashes(item, int(SlashDirection::ToRemote)), Qt::CaseInsensitive))
            return false;
    }
    return true;
}

} // namespace ladewart
