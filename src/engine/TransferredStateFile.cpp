#include "engine/TransferredStateFile.h"

#include "util/SafeFiles.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QStringList>

#include <algorithm>
#include <functional>

namespace ladewart {

namespace {

constexpr quint32 Magic = 0x464C5A53; // "FLZS"
constexpr quint32 Version = 3;
// Without pending transfers; still read.
constexpr quint32 VersionWithoutPending = 2;
// A small tree's journal may grow this far before it is folded: rewriting a small base after every
// change would cost more disk writes than replaying a short journal.
constexpr qint64 JournalFloorBytes = 64 * 1024;

enum class Record : quint8
{
    Start = 1,   // the generation of the base the journal belongs to
    Files = 2,   // a folder's own files
    Order = 3,   // the folders, in scan order
    Held = 4,    // the held deletions
    Pending = 5, // pending transfers gone, and those new or changed
};

// The files of one folder, without those of its subfolders.
struct OwnFiles
{
    QStringList paths;
    QList<qint64> times;
};

// Pending transfers as parallel lists, so that they stream like the snapshot does.
struct PendingLists
{
    QStringList paths;
    QList<quint8> owed;
    QList<qint32> failures;
    QList<bool> onServer;
    QList<qint64> serverTimes;

    void add(const QString& path, const PendingTransfer& transfer)
    {
        paths.append(path);
        owed.append(quint8(transfer.what));
        failures.append(transfer.failures);
        onServer.append(transfer.onServer);
        serverTimes.append(transfer.serverTime);
    }

    // False, leaving pending as it was, when the lists do not line up or name what this program
    // does not know.
    bool applyTo(PendingTransfers& pending) const
    {
        const qsizetype count = paths.size();
        if (owed.size() != count || failures.size() != count || onServer.size() != count ||
            serverTimes.size() != count)
            return false;
        for (qsizetype i = 0; i < count; ++i) {
            if ((owed.at(i) != quint8(Owed::Upload) && owed.at(i) != quint8(Owed::Deletion)) ||
                failures.at(i) < 0)
                return false;
        }
        for (qsizetype i = 0; i < count; ++i)
            pending.insert(paths.at(i),
                           {Owed(owed.at(i)), failures.at(i), onServer.at(i), serverTimes.at(i)});
        return true;
    }
};

QDataStream& operator<<(QDataStream& out, const PendingLists& lists)
{
    return out << lists.paths << lists.owed << lists.failures << lists.onServer << lists.serverTimes;
}

QDataStream& operator>>(QDataStream& in, PendingLists& lists)
{
    return in >> lists.paths >> lists.owed >> lists.failures >> lists.onServer >> lists.serverTimes;
}

// In the order of their paths, so that equal states give equal files.
PendingLists ListsOf(const PendingTransfers& pending, const std::function<bool(const QString&)>& wanted)
{
    QStringList paths;
    for (auto it = pending.cbegin(); it != pending.cend(); ++it) {
        if (wanted(it.key()))
            paths.append(it.key());
    }
    paths.sort();
    PendingLists lists;
    for (const QString& path : std::as_const(paths))
        lists.add(path, pending.value(path));
    return lists;
}

QByteArray Checksum(const QByteArray& payload)
{
    return QCryptographicHash::hash(payload, QCryptographicHash::Sha1).left(8).toHex();
}

// One line: checksum, blank, the record in Base64, so no file name can break it.
QByteArray Line(const QByteArray& payload)
{
    return Checksum(payload) + ' ' + payload.toBase64() + '\n';
}

std::optional<QByteArray> PayloadOf(const QByteArray& line)
{
    const qsizetype blank = line.indexOf(' ');
    if (blank < 0)
        return std::nullopt;
    auto decoded =
        QByteArray::fromBase64Encoding(line.mid(blank + 1), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || Checksum(*decoded) != line.left(blank))
        return std::nullopt;
    return *decoded;
}

template <typename... Values> QByteArray Payload(Record kind, const Values&... values)
{
    QByteArray payload;
    QDataStream out(&payload, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_0);
    out << quint8(kind);
    (out << ... << values);
    return payload;
}

QByteArray FilesRecord(const FolderSnapshot& snapshot, qsizetype folder)
{
    const ScannedFolder& own = snapshot.Folders.at(folder);
    QStringList names;
    names.reserve(own.fileCount);
    for (qsizetype i = own.firstFile; i < own.firstFile + own.fileCount; ++i)
        names.append(snapshot.FilePaths.at(i).mid(own.path.size()));
    return Payload(Record::Files, own.path, names, snapshot.FileTimes.mid(own.firstFile, own.fileCount));
}

QStringList FolderOrder(const FolderSnapshot& snapshot)
{
    QStringList order;
    order.reserve(snapshot.Folders.size());
    for (const ScannedFolder& folder : snapshot.Folders)
        order.append(folder.path);
    return order;
}

bool SameOrder(const FolderSnapshot& a, const FolderSnapshot& b)
{
    return std::equal(a.Folders.cbegin(), a.Folders.cend(), b.Folders.cbegin(), b.Folders.cend(),
                      [](const ScannedFolder& x, const ScannedFolder& y) { return x.path == y.path; });
}

bool SameOwnFiles(const FolderSnapshot& a, qsizetype folderA, const FolderSnapshot& b, qsizetype folderB)
{
    const ScannedFolder& x = a.Folders.at(folderA);
    const ScannedFolder& y = b.Folders.at(folderB);
    if (x.fileCount != y.fileCount)
        return false;
    return std::equal(a.FilePaths.cbegin() + x.firstFile, a.FilePaths.cbegin() + x.firstFile + x.fileCount,
                      b.FilePaths.cbegin() + y.firstFile) &&
           std::equal(a.FileTimes.cbegin() + x.firstFile, a.FileTimes.cbegin() + x.firstFile + x.fileCount,
                      b.FileTimes.cbegin() + y.firstFile);
}

std::optional<TransferredState> ReadBase(const QString& file, quint64& generation, StateProblem& problem)
{
    QFile in(file);
    problem = StateProblem::Damaged;
    if (!openWithoutWaiting(in, QIODevice::ReadOnly, FileKind::OwnRegular)) {
        if (!in.exists())
            problem = StateProblem::Missing;
        return std::nullopt;
    }
    QDataStream stream(&in);
    stream.setVersion(QDataStream::Qt_6_0);
    quint32 magic = 0;
    quint32 version = 0;
    TransferredState state;
    qint64 folders = 0;
    stream >> magic >> version;
    if (stream.status() != QDataStream::Ok || magic != Magic)
        return std::nullopt;
    if (version != Version && version != VersionWithoutPending) {
        problem = StateProblem::OtherVersion;
        return std::nullopt;
    }
    stream >> generation >> state.root >> state.excludeSubfolders >> state.snapshot.FilePaths >>
        state.snapshot.FileTimes >> folders;
    const qsizetype files = state.snapshot.FilePaths.size();
    if (stream.status() != QDataStream::Ok || state.snapshot.FileTimes.size() != files || folders < 0 ||
        folders > files + 1000000)
        return std::nullopt;
    // Each folder's files must lie in order within the lists, as a scan leaves them.
    qsizetype next = 0;
    for (qint64 i = 0; i < folders; ++i) {
        ScannedFolder folder;
        qint64 first = 0;
        qint64 count = 0;
        stream >> folder.path >> first >> count;
        if (stream.status() != QDataStream::Ok || first != next || count < 0 || first + count > files)
            return std::nullopt;
        folder.firstFile = first;
        folder.fileCount = count;
        next = first + count;
        state.snapshot.Folders.append(folder);
    }
    stream >> state.heldDeletions;
    PendingLists pending;
    if (version == Version)
        stream >> pending;
    if (stream.status() != QDataStream::Ok || next != files || !pending.applyTo(state.pending))
        return std::nullopt;
    problem = StateProblem::None;
    return state;
}

// The records of the journal after its first line, when that line names the base's generation.
QList<QByteArray> JournalRecords(const QString& file, quint64 generation)
{
    QFile in(file);
    if (!openWithoutWaiting(in, QIODevice::ReadOnly, FileKind::OwnRegular))
        return {};
    const QByteArray bytes = in.readAll();
    QList<QByteArray> records;
    qsizetype at = 0;
    for (qsizetype end = bytes.indexOf('\n'); end >= 0; end = bytes.indexOf('\n', at)) {
        const std::optional<QByteArray> payload = PayloadOf(bytes.mid(at, end - at));
        if (!payload)
            break;
        records.append(*payload);
        at = end + 1;
    }
    if (records.isEmpty() || records.takeFirst() != Payload(Record::Start, generation))
        return {};
    return records;
}

void Replay(TransferredState& state, const QList<QByteArray>& records)
{
    QStringList order = FolderOrder(state.snapshot);
    QHash<QString, OwnFiles> files;
    for (const ScannedFolder& folder : std::as_const(state.snapshot.Folders))
        files.insert(folder.path, {state.snapshot.FilePaths.mid(folder.firstFile, folder.fileCount),
                                   state.snapshot.FileTimes.mid(folder.firstFile, folder.fileCount)});
    for (const QByteArray& record : records) {
        QDataStream in(record);
        in.setVersion(QDataStream::Qt_6_0);
        quint8 kind = 0;
        QString folder;
        QStringList names;
        OwnFiles own;
        PendingLists pending;
        in >> kind;
        if (kind == quint8(Record::Files))
            in >> folder >> names >> own.times;
        else if (kind == quint8(Record::Order) || kind == quint8(Record::Held))
            in >> names;
        else if (kind == quint8(Record::Pending))
            in >> names >> pending;
        // Past a record this program did not write, nothing can be trusted.
        if (in.status() != QDataStream::Ok || kind < quint8(Record::Files) ||
            kind > quint8(Record::Pending) ||
            (kind == quint8(Record::Files) && names.size() != own.times.size()))
            break;
        if (kind == quint8(Record::Pending)) {
            PendingTransfers changed = state.pending;
            for (const QString& gone : std::as_const(names))
                changed.remove(gone);
            if (!pending.applyTo(changed))
                break;
            state.pending = changed;
        } else if (kind == quint8(Record::Order)) {
            order = names;
        } else if (kind == quint8(Record::Held)) {
            state.heldDeletions = names;
        } else {
            for (const QString& name : std::as_const(names))
                own.paths.append(folder + name);
            files.insert(folder, own);
        }
    }
    // A folder no record gave files to is new and empty.
    state.snapshot.clear();
    for (const QString& path : std::as_const(order)) {
        const OwnFiles own = files.value(path);
        state.snapshot.Folders.append(ScannedFolder{path, state.snapshot.size(), own.paths.size()});
        state.snapshot.FilePaths.append(own.paths);
        state.snapshot.FileTimes.append(own.times);
    }
}

QByteArray PendingChanges(const PendingTransfers& before, const PendingTransfers& after)
{
    QStringList gone;
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        if (!after.contains(it.key()))
            gone.append(it.key());
    }
    gone.sort();
    const auto changed = [&](const QString& path) {
        const auto was = before.constFind(path);
        return was == before.cend() || *was != after.value(path);
    };
    return Payload(Record::Pending, gone, ListsOf(after, changed));
}

quint64 NewGeneration()
{
    quint64 generation = 0;
    while (generation == 0)
        generation = QRandomGenerator::global()->generate64();
    return generation;
}

// The paths tell what the user keeps where: readable by the owner only.
bool WriteWhole(const QString& file, const QByteArray& bytes)
{
    // The save would follow a link put in the file's place and write wherever it leads.
    if (QFileInfo(file).isSymLink())
        QFile::remove(file);
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (out.write(bytes) != bytes.size()) {
        out.cancelWriting();
        return false;
    }
    return out.commit();
}

LoadedState ReadState(const QString& file)
{
    quint64 generation = 0;
    LoadedState loaded;
    loaded.state = ReadBase(file, generation, loaded.problem);
    if (!loaded.state)
        return loaded;
    const QList<QByteArray> records = JournalRecords(TransferredStateFile::journalFileFor(file), generation);
    if (!records.isEmpty())
        Replay(*loaded.state, records);
    return loaded;
}

} // namespace

std::optional<TransferredState> TransferredStateFile::read(const QString& file)
{
    return ReadState(file).state;
}

QString TransferredStateFile::journalFileFor(const QString& file)
{
    return file + QStringLiteral(".journal");
}

void TransferredStateFile::setFile(const QString& file)
{
    if (file == m_file)
        return;
    m_file = file;
    m_saved.reset();
    m_written = false;
}

LoadedState TransferredStateFile::load()
{
    m_saved.reset();
    LoadedState loaded = ReadState(m_file);
    // At the very first start there is none yet; a journal without its base, or a base this run
    // wrote, says that one was there.
    if (loaded.problem == StateProblem::Missing && !m_written && !QFile::exists(journalFileFor(m_file)))
        loaded.problem = StateProblem::None;
    return loaded;
}

bool TransferredStateFile::saveWhole(const TransferredState& state)
{
    m_saved.reset();
    if (!makePrivateFolder(QFileInfo(m_file).absolutePath()))
        return false;
    const quint64 generation = NewGeneration();
    QByteArray base;
    QDataStream stream(&base, QIODevice::WriteOnly);
    stream.setVersion(QDataStream::Qt_6_0);
    stream << Magic << Version << generation << state.root << state.excludeSubfolders
           << state.snapshot.FilePaths << state.snapshot.FileTimes << qint64(state.snapshot.Folders.size());
    for (const ScannedFolder& folder : state.snapshot.Folders)
        stream << folder.path << qint64(folder.firstFile) << qint64(folder.fileCount);
    stream << state.heldDeletions << ListsOf(state.pending, [](const QString&) { return true; });
    // The base first: a journal left from the earlier base names another generation and is passed over.
    const QByteArray start = Line(Payload(Record::Start, generation));
    if (stream.status() != QDataStream::Ok || !WriteWhole(m_file, base) ||
        !WriteWhole(journalFileFor(m_file), start))
        return false;
    m_saved = state;
    m_written = true;
    m_baseBytes = base.size();
    m_journalBytes = start.size();
    m_startBytes = start.size();
    return true;
}

bool TransferredStateFile::save(const TransferredState& state, const QSet<QString>& changedFolders)
{
    if (!m_saved || m_saved->root != state.root || m_saved->excludeSubfolders != state.excludeSubfolders)
        return saveWhole(state);
    QByteArray lines;
    const FolderSnapshot& before = m_saved->snapshot;
    const FolderSnapshot& after = state.snapshot;
    if (!changedFolders.isEmpty()) {
        // The order first: replayed, it says which folders a record after it may fill.
        const bool sameOrder = SameOrder(before, after);
        QHash<QString, qsizetype> positions;
        if (!sameOrder) {
            lines += Line(Payload(Record::Order, FolderOrder(after)));
            for (qsizetype i = 0; i < before.Folders.size(); ++i)
                positions.insert(before.Folders.at(i).path, i);
        }
        for (qsizetype i = 0; i < after.Folders.size(); ++i) {
            const qsizetype old = sameOrder ? i : positions.value(after.Folders.at(i).path, -1);
            if (old >= 0 &&
                (!changedFolders.contains(after.Folders.at(i).path) || SameOwnFiles(before, old, after, i)))
                continue;
            lines += Line(FilesRecord(after, i));
        }
    }
    if (state.heldDeletions != m_saved->heldDeletions)
        lines += Line(Payload(Record::Held, state.heldDeletions));
    if (state.pending != m_saved->pending)
        lines += Line(PendingChanges(m_saved->pending, state.pending));
    if (lines.isEmpty()) {
        // Equal in every part that may differ; kept as given, so both share their lists.
        m_saved = state;
        return true;
    }
    if (m_journalBytes + lines.size() > std::max(m_baseBytes / 4, JournalFloorBytes))
        return saveWhole(state);
    // A journal that did not take the lines (a full disk, or cut by someone else) may hold part of
    // them: base and journal are written anew.
    if (!append(lines))
        return saveWhole(state);
    m_saved = state;
    return true;
}

bool TransferredStateFile::compact()
{
    if (!m_saved || m_journalBytes == m_startBytes)
        return true;
    const TransferredState state = *m_saved;
    return saveWhole(state);
}

bool TransferredStateFile::append(const QByteArray& lines)
{
    QFile journal(journalFileFor(m_file));
    if (!journal.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    // A journal someone else cut or replaced is not what this run wrote: the whole state goes out.
    if (journal.size() != m_journalBytes)
        return false;
    if (journal.write(lines) != lines.size() || !journal.flush())
        return false;
    m_journalBytes += lines.size();
    return true;
}

} // namespace ladewart
