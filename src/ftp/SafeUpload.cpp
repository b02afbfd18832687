#include "ftp/SafeUpload.h"

#include "ftp/UploadSource.h"
#include "transport/RemoteNames.h"

namespace ladewart {

namespace {

// The outcome of renaming a stored temporary file into place.
struct Renamed
{
    TransportResult result;
    bool renamesNothing = false; // the server refused RNFR: it renames nothing at all
    bool targetGone = false;     // the old copy was deleted on the way
};

// One store under target, and the stored size checked where the server can tell it.
TransportResult Store(FtpSessionState& s, const UploadRequest& request, const QString& target)
{
    UploadSource source(request.localPath, !request.binary);
    if (TransportResult opened = source.open(); !opened)
        return opened;
    Transfer store = s.here(TransportStep::Put);
    store.name = target;
    store.source = &source;
    // libcurl's own ASCII mode turns every LF into CR LF, so a CR LF file would arrive with CR CR LF.
    // The transfer stays binary for libcurl; our TYPE goes right before the STOR and the reader
    // does the line ends.
    const bool typeChange = request.binary == s.asciiType;
    if (typeChange)
        store.preQuote << (request.binary ? QStringLiteral("TYPE I") : QStringLiteral("TYPE A"));
    const QString size = QStringLiteral("SIZE ") + target;
    const bool checked = s.offersSize.value_or(false);
    if (checked) {
        // SIZE counts bytes, and some servers answer it in binary mode only.
        if (!request.binary)
            store.postQuote << QStringLiteral("TYPE I");
        store.postQuote << Lenient(size);
    }
    const TransportResult result = s.run(store);
    if (typeChange && s.connected)
        s.asciiType = !request.binary;
    if (!result || !checked)
        return result;
    s.asciiType = false;
    const Exchange answer = s.answerTo(size);
    bool number = false;
    const qint64 stored =
        answer.code() == 213 ? answer.reply.first().mid(4).trimmed().toLongLong(&number) : 0;
    // A server that cannot tell is taken at its word.
    if (!number || source.isWhole(stored))
        return result;
    TransportResult incomplete = transportFailure(TransportError::StoredIncomplete, TransportStep::Put);
    incomplete.detail =
        QStringLiteral("Auf dem Server liegen %1 von %2 gesendeten Bytes.").arg(stored).arg(source.sent());
    return incomplete;
}

// A store the server refused keeps its connection. The s.folder may have gone away under it, or,
// stored under its own name, an empty s.folder of that name may stand in the way: either is put
// right and the file stored once more.
TransportResult StoreSettlingRefusal(FtpSessionState& s, const UploadRequest& request, const QString& target)
{
    const TransportResult result = Store(s, request, target);
    if (result || !s.connected)
        return result;
    s.folder.reset(); // looked at afresh
    bool entered = false;
    if (TransportResult changed = s.changeTo(request.remoteFolder, entered); !changed)
        return changed;
    if (!entered) {
        if (TransportResult made =
                s.walkTo(request.remoteFolder, request.createFolders, request.configuredFolder);
            !made)
            return made;
    } else if (target != request.remoteName || !s.done(TransportStep::Put, QStringLiteral("RMD ") + target)) {
        return result;
    }
    return Store(s, request, target);
}

Renamed RenameInto(FtpSessionState& s, const QString& temporary, const QString& name)
{
    const QString from = QStringLiteral("RNFR ") + temporary;
    const QString to = QStringLiteral("RNTO ") + name;
    const QString deletion = QStringLiteral("DELE ") + name;
    const QStringList rename{Lenient(from), Lenient(to)};
    Renamed renamed;
    renamed.result =
        s.run(s.here(TransportStep::Put,
                     (s.deleteBeforeRename ? QStringList{Lenient(deletion)} : QStringList()) + rename));
    renamed.targetGone = s.deleteBeforeRename && s.accepted(deletion);
    if (!renamed.result || s.accepted(to))
        return renamed;
    if (!s.accepted(from)) {
        renamed.renamesNothing = true;
        return renamed;
    }
    renamed.result = s.refusal(TransportStep::Put);
    // Refused over what is there: a file (some servers never rename over one) or an empty s.folder.
    const bool deleted = s.done(TransportStep::Put, deletion);
    if (!deleted && !s.done(TransportStep::Put, QStringLiteral("RMD ") + name))
        return renamed;
    renamed.targetGone = renamed.targetGone || deleted;
    renamed.result = s.run(s.here(TransportStep::Put, rename));
    if (renamed.result && !s.accepted(to))
        renamed.result = s.refusal(TransportStep::Put);
    else if (renamed.result && deleted)
        s.deleteBeforeRename = true; // from now on
    return renamed;
}

// After a failure, the temporary file goes; quietly, as the failure is what is told.
void RemoveQuietly(FtpSessionState& s, const QString& remoteFolder, const QString& name)
{
    // After a cancel the connection is gone; a short new one removes the file all the same.
    if (s.connected && !s.stillOpen())
        s.dropConnection();
    const std::optional<QStringList> commands = s.route(remoteFolder);
    if (!commands)
        return;
    s.inCleanup = true;
    Transfer removal =
        s.here(TransportStep::Delete, *commands + QStringList{Lenient(QStringLiteral("DELE ") + name)});
    removal.placed = removal.placed && commands->isEmpty();
    removal.cleanup = true;
    if (s.run(removal))
        s.folder = remoteFolder;
    s.inCleanup = false;
}

} // namespace

TransportResult UploadSafely(FtpSessionState& s, const UploadRequest& request)
{
    // Opened before the server is asked anything, so an unreadable file never leaves an
    // empty file there.
    if (TransportResult opened = UploadSource(request.localPath, !request.binary).open(); !opened)
        return opened;
    if (TransportResult entered =
            s.enterFolder(request.remoteFolder, request.createFolders, request.configuredFolder);
        !entered)
        return entered;
    // Nothing asked yet on this connection: what the server offers comes with the login.
    if (TransportResult asked = s.offersSize ? TransportResult() : s.run(s.here(TransportStep::Connect));
        !asked)
        return asked;

    const bool direct = !request.viaTemporaryName || s.renameRefused;
    const QString target = direct ? request.remoteName : temporaryName(request.remoteName);
    const TransportResult stored = StoreSettlingRefusal(s, request, target);
    if (direct)
        return stored;
    if (!stored) {
        RemoveQuietly(s, request.remoteFolder, target);
        return stored;
    }
    const Renamed renamed = RenameInto(s, target, request.remoteName);
    if (renamed.renamesNothing) {
        s.renameRefused = true;
        TransportResult whole = StoreSettlingRefusal(s, request, request.remoteName);
        // Failed after the old copy was deleted, the temporary file is the only complete copy.
        if (whole || !renamed.targetGone)
            RemoveQuietly(s, request.remoteFolder, target);
        if (whole)
            whole.note = QStringLiteral("Der Server lässt keine Dateien umbenennen; sie werden daher direkt "
                                        "unter ihrem Namen gespeichert. Hinweis: Für diesen Server „Sicher "
                                        "hochladen“ ausschalten.");
        return whole;
    }
    // Failed while renaming, after the target was deleted: the temporary file is the only
    // complete copy left, and it stays for the next try.
    if (!renamed.result && !renamed.targetGone)
        RemoveQuietly(s, request.remoteFolder, target);
    return renamed.result;
}

} // namespace ladewart
