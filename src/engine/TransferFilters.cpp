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

std::optional<TransferMode> IsKnownFileType(const WatchSettings& settings, const QString& path)
{
    // The text list goes first, so an ending listed in both travels in ASCII mode.
    if (EndsWithItemOf(settings.textTypes(), path))
        return TransferMode::Ascii;
    if (EndsWithItemOf(settings.binaryTypes(), path))
        return TransferMode::Binary;
    return std::nullopt;
}

bool isIgnored(const WatchSettings& settings, const QString& path)
{
    const QStringList items = Items(settings.ignorePatterns());
    if (items.isEmpty())
        return false;
    // Only the part below the watched folder counts, with its leading separator: a watched folder
    // that itself lies below /tmp or ~/Templates must not pass over every file in it.
    const QString watched = settings.watchedFolder();
    const QString below =
        !watched.isEmpty() && path.startsWith(watched, Qt::CaseInsensitive) && path.size() > watched.size()
            ? path.mid(watched.size() - 1)
            : path;
    // Patterns written on Windows ("\temp") keep working on paths with "/", and the other way round.
    const QString normalizedPath = ConvertSlashes(below, int(SlashDirection::ToRemote));
    for (const QString& item : items) {
        if (normalizedPath.contains(ConvertSlashes(item, int(SlashDirection::ToRemote)), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

} // namespace ladewart
