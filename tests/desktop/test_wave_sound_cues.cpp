// The sound-cue gate, the cue file names, the event pass afterwards, silent failures, and the
// cues the program ships.
#include "desktop/SoundEffectPlayer.h"
#include "desktop/WavePlayer.h"
#include "desktop/WaveSoundCues.h"
#include "settings/WatchSettings.h"
#include "support/CountingEventPump.h"
#include "support/TempTree.h"
#include "util/EventPump.h"
#include "util/PathHelpers.h"

#include <QDataStream>
#include <QFile>
#include <QTest>

using namespace ladewart;
using ladewart::test::CountingEventPump;
using ladewart::test::TempTree;

namespace {

// A WavePlayer that records the paths it is given instead of playing them, so tests can see which
// files reach the player.
class RecordingPlayer final : public WavePlayer
{
public:
    void playWave(const QString& file) override { played += file; }
    QStringList played;
};

// Facts taken from a wave file's fmt and data chunks; valid is set only when both were found and
// the data is not empty.
struct WaveFacts
{
    bool valid = false;
    quint16 format = 0;
    quint16 channels = 0;
    quint32 rate = 0;
    quint16 bits = 0;
    QByteArray data;
};

// Reads the RIFF chunks of a wave file.
WaveFacts ReadWave(const QString& path)
{
    WaveFacts facts;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return facts;
    const QByteArray bytes = file.readAll();
    // The 12-byte header is "RIFF", a size that is not checked, and "WAVE"; the chunks start at
    // byte 12.
    if (bytes.size() < 12 || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "WAVE")
        return facts;
    QDataStream in(bytes.mid(12));
    in.setByteOrder(QDataStream::LittleEndian);
    bool haveFormat = false;
    // Each chunk is a 4-byte id, a little-endian 32-bit size and a payload. Chunks other than fmt
    // and data are read and then ignored.
    while (!in.atEnd()) {
        char id[4];
        quint32 size = 0;
        if (in.readRawData(id, 4) != 4)
            return facts;
        in >> size;
        QByteArray chunk(int(size), Qt::Uninitialized);
        // A short read means the file is cut off, and the facts stay invalid.
        if (in.readRawData(chunk.data(), int(size)) != int(size))
            return facts;
        // RIFF pads a chunk of odd size with one byte, so a size of 7 takes up 8 bytes. Skipping
        // the pad keeps the next id in line.
        if (size % 2)
            in.skipRawData(1);
        if (QByteArray(id, 4) == "fmt ") {
            QDataStream fmt(chunk);
            fmt.setByteOrder(QDataStream::LittleEndian);
            quint32 byteRate = 0;
            quint16 blockAlign = 0;
            // Byte rate and block align are read only to reach the bits-per-sample field that
            // follows them.
            fmt >> facts.format >> facts.channels >> facts.rate >> byteRate >> blockAlign >> facts.bits;
            haveFormat = true;
        } else if (QByteArray(id, 4) == "data") {
            facts.data = chunk;
        }
    }
    facts.valid = haveFormat && !facts.data.isEmpty();
    return facts;
}

// A tiny valid wave file: 100 ms of a 440 Hz tone.
QByteArray ToneWave()
{
    QByteArray samples;
    QDataStream out(&samples, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    // 2205 samples at 22050 per second gives 0.1 s, matching the 100 ms in the comment above.
    for (int n = 0; n < 2205; ++n)
        out << qint16(8000 * std::sin(2 * M_PI * 440 * n / 22050.0));
    QByteArray wave;
    QDataStream head(&wave, QIODevice::WriteOnly);
    head.setByteOrder(QDataStream::LittleEndian);
    head.writeRawData("RIFF", 4);
    // The RIFF size counts everything after this field: 4 for "WAVE", 8 for the fmt header, 16 for
    // fmt and 8 for the data header make 36, plus the sample bytes.
    head << quint32(36 + samples.size());
    head.writeRawData("WAVEfmt ", 8);
    // fmt chunk of 16 bytes: PCM, mono, 22050 Hz, byte rate 22050 × 2 = 44100, block align 2, 16
    // bits.
    head << quint32(16) << quint16(1) << quint16(1) << quint32(22050) << quint32(44100) << quint16(2)
         << quint16(16);
    head.writeRawData("data", 4);
    head << quint32(samples.size());
    // A 44-byte header followed by 4410 bytes of samples.
    return wave + samples;
}

} // namespace

class TestWaveSoundCues : public QObject
{
    Q_OBJECT

private slots:
    void soundsOffTouchesNothing();
    void soundsOnPlaysTheCueFile_data();
    void soundsOnPlaysTheCueFile();
    void gateIsReadAtEveryCue();
    void missingCueIsSilent();
    void realPlayerReturnsWithoutAudioDevice();
    void shippedCuesAreShortWaves_data();
    void shippedCuesAreShortWaves();
};

void TestWaveSoundCues::soundsOffTouchesNothing()
{
    TempTree tree;
    // Every cue file exists, so any silence can only come from the switch.
    for (const char* name : {"hit", "upl", "del", "err"})
        tree.file(QString::fromLatin1(name) + QStringLiteral(".WAV"), ToneWave());
    WatchSettings settings;
    settings.setSwitch(Switch::Sound, false);
    RecordingPlayer player;
    CountingEventPump pump;
    WaveSoundCues cues(settings, player, pump, tree.root());

    for (const char* name : {"hit", "upl", "del", "err"})
        cues.PlaySoundCue(QString::fromLatin1(name));

    QVERIFY(player.played.isEmpty());
    // With sound off, the event pass after a cue is skipped as well.
    QCOMPARE(pump.runs, 0);
}

void TestWaveSoundCues::soundsOnPlaysTheCueFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("fileName");

    QTest::newRow("hit") << QStringLiteral("hit") << QStringLiteral("hit.WAV");
    QTest::newRow("upl") << QStringLiteral("upl") << QStringLiteral("upl.WAV");
    QTest::newRow("del") << QStringLiteral("del") << QStringLiteral("del.WAV");
    QTest::newRow("err") << QStringLiteral("err") << QStringLiteral("err.WAV");
    // The name is used as it is, with its case and blank kept, and ".WAV" is appended.
    QTest::newRow("name used unchanged") << QStringLiteral("Hit b") << QStringLiteral("Hit b.WAV");
}

void TestWaveSoundCues::soundsOnPlaysTheCueFile()
{
    QFETCH(QString, name);
    QFETCH(QString, fileName);
    WatchSettings settings;
    settings.setSwitch(Switch::Sound, true);
    RecordingPlayer player;
    CountingEventPump pump;
    TempTree tree;
    // The folder already ends in a separator, so the expected path is simply folder plus file
    // name.
    const QString folder = withTrailingSeparator(tree.folder(QStringLiteral("share dir")));
    tree.file(QStringLiteral("share dir/") + fileName, ToneWave());
    WaveSoundCues cues(settings, player, pump, folder);

    cues.PlaySoundCue(name);

    QCOMPARE(cues.CueFile(name), folder + fileName);
    QCOMPARE(player.played, QStringList{folder + fileName});
    // One event pass follows the one cue that was played.
    QCOMPARE(pump.runs, 1);
}

void TestWaveSoundCues::gateIsReadAtEveryCue()
{
    WatchSettings settings;
    RecordingPlayer player;
    CountingEventPump pump;
    TempTree tree;
    for (const char* name : {"hit", "upl", "err"})
        tree.file(QString::fromLatin1(name) + QStringLiteral(".WAV"), ToneWave());
    WaveSoundCues cues(settings, player, pump, tree.root());

    // Toggling the switch between cues shows it is read at each call: two cues play and two event
    // passes run.
    settings.setSwitch(Switch::Sound, true);
    cues.PlaySoundCue(QStringLiteral("hit"));
    settings.setSwitch(Switch::Sound, false);
    cues.PlaySoundCue(QStringLiteral("upl"));
    settings.setSwitch(Switch::Sound, true);
    cues.PlaySoundCue(QStringLiteral("err"));

    QCOMPARE(player.played,
             QStringList({tree.root() + QStringLiteral("hit.WAV"), tree.root() + QStringLiteral("err.WAV")}));
    QCOMPARE(pump.runs, 2);
}

void TestWaveSoundCues::missingCueIsSilent()
{
    TempTree tree;
    tree.file(QStringLiteral("hit.WAV"), ToneWave());
    WatchSettings settings;
    settings.setSwitch(Switch::Sound, true);
    RecordingPlayer player;
    CountingEventPump pump;
    WaveSoundCues cues(settings, player, pump, tree.root());

    cues.PlaySoundCue(QStringLiteral("upl"));
    cues.PlaySoundCue(QStringLiteral("hit"));

    // The missing cue never reaches the player; the caller goes on as usual.
    QCOMPARE(player.played, QStringList{tree.root() + QStringLiteral("hit.WAV")});
    // The missing cue plays nothing, yet it still gets its event pass, which makes two in all.
    QCOMPARE(pump.runs, 2);
}

void TestWaveSoundCues::realPlayerReturnsWithoutAudioDevice()
{
    // A build machine has no audio device: every cue must simply return, broken files included.
    TempTree tree;
    tree.file(QStringLiteral("hit.WAV"), ToneWave());
    tree.file(QStringLiteral("err.WAV"), "not a wave file");
    WatchSettings settings;
    settings.setSwitch(Switch::Sound, true);
    // The real player: the test passes if each call returns. All three cues, the broken file
    // included, count an event pass.
    SoundEffectPlayer player;
    CountingEventPump pump;
    WaveSoundCues cues(settings, player, pump, tree.root());

    cues.PlaySoundCue(QStringLiteral("hit"));
    cues.PlaySoundCue(QStringLiteral("hit")); // again, while the first may still play
    cues.PlaySoundCue(QStringLiteral("err"));
    // Lets events queued by the player run before the test ends.
    QCoreApplication::processEvents();

    QCOMPARE(pump.runs, 3);
}

void TestWaveSoundCues::shippedCuesAreShortWaves_data()
{
    QTest::addColumn<QString>("name");
    for (const char* name : {"hit", "upl", "del", "err"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

void TestWaveSoundCues::shippedCuesAreShortWaves()
{
    QFETCH(QString, name);
    // QFINDTESTDATA looks the path up relative to the test and gives an empty string if the file
    // is not found.
    const QString path = QFINDTESTDATA(QStringLiteral("../../data/sounds/") + name + QStringLiteral(".WAV"));
    QVERIFY2(!path.isEmpty(), qPrintable(name));

    const WaveFacts facts = ReadWave(path);

    QVERIFY(facts.valid);
    QCOMPARE(facts.format, quint16(1)); // PCM
    QCOMPARE(facts.channels, quint16(1));
    QCOMPARE(facts.bits, quint16(16));
    // For mono 16-bit audio each sample takes 2 bytes, so ToneWave's 4410 bytes / (22050 × 2) =
    // 0.1 s.
    const double seconds = double(facts.data.size()) / (facts.rate * 2);
    QVERIFY2(seconds > 0.05 && seconds < 1.0, qPrintable(QString::number(seconds)));
    // Not silence.
    const auto* samples = reinterpret_cast<const qint16*>(facts.data.constData());
    // A peak above 4000 among the 16-bit samples rules out silence or a nearly silent file.
    qint16 loudest = 0;
    for (qsizetype i = 0; i < facts.data.size() / 2; ++i)
        loudest = std::max<qint16>(loudest, qint16(std::abs(samples[i])));
    QVERIFY(loudest > 4000);
}

QTEST_MAIN(TestWaveSoundCues)
#include "test_wave_sound_cues.moc"
