#include "app/MainWindow.h"

#include "app/Pictures.h"
#include "app/WindowPlacement.h"
#include "desktop/MessageBoxes.h"
#include "desktop/TrayIcon.h"
#include "settings/WatchSettings.h"
#include "util/ProductInfo.h"
#include "util/TextHelpers.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QProxyStyle>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <utility>

namespace ladewart {

namespace {

struct ToolbarButton
{
    const char* picture; // nullptr: a separator
    const char* tip;
    const char* keys; // the usual shortcut, or nullptr
};

const std::array<ToolbarButton, MainWindow::ToolbarPositions> ToolbarButtons{{
    {"new", "Neue Überwachungseinstellungen beginnen", "Ctrl+N"},
    {"load", "Vorhandene FTP-Definition laden", "Ctrl+O"},
    {"save", "Aktuelle Einstellungen sichern unter ...", "Ctrl+S"},
    {nullptr, nullptr, nullptr},
    {"log-show", "Protokoll anzeigen", "Ctrl+L"},
    {"log-delete", "Protokoll löschen", nullptr},
    {nullptr, nullptr, nullptr},
    {"help", "Hilfe", "F1"},
    {"info", "Info", nullptr},
    {"exit", "Programm beenden", "Ctrl+Q"},
    {nullptr, nullptr, nullptr},
    {"hide", "Dialog ausblenden", "Ctrl+W"},
}};

// Labels of the text boxes, by index; "&" marks the Alt key that jumps to the box.
const std::array<const char*, TextFieldCount> TextBoxLabels{
    "&Name des FTP-Servers: ", "FTP-&Verzeichnis: ", "FTP-&Benutzername: ",       "FTP-&Passwort: ",
    "&Lokales Verzeichnis: ",  "&Textdateitypen: ",  "Zu ignorierende &Muster: ", "Binärdateit&ypen: ",
};

QString Text(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// "Strg+Umschalt+S", as a German keyboard names the keys.
QString GermanKeys(const QKeySequence& keys)
{
    return keys.toString(QKeySequence::PortableText)
        .replace(QStringLiteral("Ctrl"), QStringLiteral("Strg"))
        .replace(QStringLiteral("Shift"), QStringLiteral("Umschalt"));
}

// Set once the user was told that closing the window leaves the program running.
const QString TrayHintKey = QStringLiteral("TrayHintShown");

QLabel* MakeLabel(const QString& text, QWidget* buddy)
{
    auto* label = new QLabel(text);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setBuddy(buddy);
    label->setObjectName(QStringLiteral("Label_") + buddy->objectName());
    return label;
}

// The password box shows "*" for every character, whatever the style would draw.
class PasswordStarStyle final : public QProxyStyle
{
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        if (hint == SH_LineEdit_PasswordCharacter)
            return '*';
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// Only a click or a key press runs nextCheckState(), so this tells a clearing by the user from
// one by the program. The toggle (and with it the engine's stop of the clock) comes first.
class WatchCheckBox final : public QCheckBox
{
public:
    std::function<void()> onClearedByUser;

protected:
    void nextCheckState() override
    {
        const bool wasOn = isChecked();
        QCheckBox::nextCheckState();
        if (wasOn && !isChecked() && onClearedByUser)
            onClearedByUser();
    }
};

constexpr const char* IndexProperty = "index";

} // namespace

MainWindow::MainWindow(WatchSettings& settings, TrayIcon& tray, QWidget* parent)
    : QMainWindow(parent), m_settings(settings), m_tray(tray)
{
    setObjectName(QStringLiteral("MainWindow"));
    setWindowTitle(ProductTitle());
    setWindowIcon(StatusPicture(WatchStatus::Stopped));
    BuildToolbar();

    auto* central = new QWidget;
    auto* layout = new QHBoxLayout(central);
    m_pictures = BuildPictures();
    layout->addWidget(m_pictures);
    layout->addWidget(BuildFrame(), 1);
    setCentralWidget(central);

    auto* bar = new QStatusBar;
    bar->setObjectName(QStringLiteral("SBar"));
    m_statusText = new QLabel;
    m_statusText->setObjectName(QStringLiteral("SBarText"));
    // Off the window's edge.
    m_statusText->setContentsMargins(6, 0, 6, 0);
    bar->addWidget(m_statusText, 1);
    setStatusBar(bar);

    BindSettings();
    ChainTabOrder();
    buildTrayMenu();
    // Where typing starts; a Space on the first tool bar button would start new settings.
    m_boxes[ServerName]->setFocus(Qt::OtherFocusReason);
    connect(&m_tray, &TrayIcon::toggleRequested, this, &MainWindow::ToggleMainWindow);
    // A hidden start waits for the notification area; without one, a hidden window could never
    // be brought back, so it comes up minimised, as the close box would have left it.
    connect(&m_tray, &TrayIcon::notificationAreaMissing, this, [this] {
        if (!isVisible())
            showMinimized();
    });
}

MainWindow::~MainWindow()
{
    // The tray icon outlives the window and must not keep its menu.
    m_tray.setMenu(nullptr);
}

QString MainWindow::TrayHint()
{
    return QStringLiteral(
        "FTP-Ladewart läuft im Infobereich weiter. Ein Klick auf sein Symbol dort zeigt das "
        "Fenster wieder; beendet wird das Programm mit „Programm beenden“ (Strg+Q) oder mit "
        "„Beenden“ im Menü des Symbols.");
}

void MainWindow::BuildToolbar()
{
    auto* bar = new QToolBar;
    m_toolbar = bar;
    bar->setObjectName(QStringLiteral("Toolbar1"));
    bar->setMovable(false);
    bar->setFloatable(false);
    bar->setIconSize(QSize(24, 24));
    bar->setContextMenuPolicy(Qt::PreventContextMenu);
    for (int position = 1; position <= ToolbarPositions; ++position) {
        const ToolbarButton& button = ToolbarButtons[size_t(position - 1)];
        QAction* action = button.picture ? bar->addAction(Picture(Text(button.picture)), Text(button.tip))
                                         : bar->addSeparator();
        action->setObjectName(QStringLiteral("Toolbar1_%1").arg(position));
        if (button.keys)
            action->setShortcut(QKeySequence(QString::fromLatin1(button.keys)));
        // The tip names the key: "Protokoll anzeigen (Strg+L)".
        if (button.tip)
            action->setToolTip(button.keys ? Text(button.tip) + QStringLiteral(" (") +
                                                 GermanKeys(action->shortcut()) + QLatin1Char(')')
                                           : Text(button.tip));
        // Tab reaches the buttons too, and Space presses them.
        if (QWidget* widget = bar->widgetForAction(action); widget && button.picture) {
            widget->setFocusPolicy(Qt::TabFocus);
            widget->setObjectName(action->objectName());
        }
    }
    addToolBar(Qt::TopToolBarArea, bar);
}

QWidget* MainWindow::BuildPictures()
{
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 6, 0, 0);
    // Object names as users and tests know them: the tall picture on top, the low one below it.
    struct PictureSpec
    {
        const char* objectName;
        const char* picture;
        QSize size;
    };
    const std::array<PictureSpec, 2> pictures{{
        {"Image3", "brand-tall", QSize(80, 260)},
        {"Image1", "brand-low", QSize(80, 80)},
    }};
    for (size_t i = 0; i < pictures.size(); ++i) {
        auto* image = new QLabel;
        image->setObjectName(Text(pictures[i].objectName));
        image->setPixmap(Picture(Text(pictures[i].picture)).pixmap(pictures[i].size));
        image->setCursor(Qt::PointingHandCursor);
        image->setToolTip(Text("Klicken Sie hier, um weitere Programme von Norvado Software kennenzulernen"));
        image->installEventFilter(this);
        m_images[i] = image;
        layout->addWidget(image);
    }
    layout->addStretch(1);
    return column;
}

QLineEdit* MainWindow::MakeTextBox(int index)
{
    auto* box = new QLineEdit;
    box->setObjectName(QStringLiteral("FtpTB_%1").arg(index));
    box->setProperty(IndexProperty, index);
    box->installEventFilter(this);
    m_boxes[size_t(index)] = box;
    return box;
}

QCheckBox* MainWindow::MakeCheckBox(const QString& name, Switch which)
{
    QCheckBox* box = nullptr;
    if (which == Switch::Watch) {
        auto* watch = new WatchCheckBox;
        watch->onClearedByUser = [this] { emit watchClearedByUser(); };
        box = watch;
    } else {
        box = new QCheckBox;
    }
    box->setObjectName(name);
    m_checks[size_t(which)] = box;
    return box;
}

QComboBox* MainWindow::MakeList(const QString& name, void (WatchSettings::*setter)(int))
{
    auto* list = new QComboBox;
    list->setObjectName(name);
    list->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    connect(list, &QComboBox::currentIndexChanged, this,
            [this, setter](int index) { (m_settings.*setter)(index); });
    return list;
}

QWidget* MainWindow::BuildFrame()
{
    auto* frame = new QGroupBox(QStringLiteral("Konfiguration"));
    frame->setObjectName(QStringLiteral("Frame1"));
    auto* grid = new QGridLayout(frame);
    grid->setColumnStretch(1, 1);
    grid->setColumnMinimumWidth(2, 12);

    const auto label = [&](const QString& text, QWidget* buddy, int row, int column) {
        QLabel* made = MakeLabel(text, buddy);
        // A click on a switch's label flips the switch, as on its box.
        if (qobject_cast<QCheckBox*>(buddy))
            made->installEventFilter(this);
        grid->addWidget(made, row, column);
    };
    // A label and its field beside it.
    const auto labelled = [&](const QString& text, QWidget* field, int row, int column) {
        label(text, field, row, column);
        grid->addWidget(field, row, column + 1);
    };
    const auto textRow = [&](int row, int index, QWidget* field, int span) {
        label(Text(TextBoxLabels[size_t(index)]), m_boxes[size_t(index)], row, 0);
        grid->addWidget(field, row, 1, 1, span);
    };

    // Rows 1 to 5: server, user, password, local folder (with the folder button), remote folder.
    // Narrow enough for a small screen; fitTo gives them more where there is room.
    for (int index : {ServerName, UserName, Password, LocalDir, RemoteDir})
        MakeTextBox(index)->setMinimumWidth(fontMetrics().horizontalAdvance(QLatin1Char('x')) * 12);
    auto* password = m_boxes[Password];
    password->setEchoMode(QLineEdit::Password);
    auto* stars = new PasswordStarStyle;
    stars->setParent(password);
    password->setStyle(stars);

    auto* folderButton = new QToolButton;
    folderButton->setObjectName(QStringLiteral("Command1_5"));
    folderButton->setIcon(Picture(QStringLiteral("folder")));
    folderButton->setAutoRaise(false);
    folderButton->setFocusPolicy(Qt::StrongFocus);
    folderButton->installEventFilter(this);
    connect(folderButton, &QToolButton::clicked, this, &MainWindow::folderButtonClicked);
    auto* localFolder = new QWidget;
    auto* localLayout = new QHBoxLayout(localFolder);
    localLayout->setContentsMargins(0, 0, 0, 0);
    localLayout->addWidget(m_boxes[LocalDir], 1);
    localLayout->addWidget(folderButton);

    textRow(0, ServerName, m_boxes[ServerName], 1);
    textRow(1, UserName, m_boxes[UserName], 1);
    textRow(2, Password, m_boxes[Password], 1);
    textRow(3, LocalDir, localFolder, 1);
    textRow(4, RemoteDir, m_boxes[RemoteDir], 1);

    QCheckBox* passive = MakeCheckBox(QStringLiteral("PassivFtpChk"), Switch::Passiv);
    labelled(Text("Passives &FTP: "), passive, 0, 3);
    QCheckBox* noSubDir = MakeCheckBox(QStringLiteral("NoSubDirChk"), Switch::NoSubDir);
    labelled(Text("Nur 1 &Ebene: "), noSubDir, 3, 3);
    const QString subfolderTip = Text("Unterverzeichnisse ausschliessen");
    noSubDir->setToolTip(subfolderTip);
    grid->itemAtPosition(3, 3)->widget()->setToolTip(subfolderTip);

    // The transport: encryption, safe uploads, missing subfolders.
    m_tlsList = MakeList(QStringLiteral("TlsList"), &WatchSettings::setTlsMode);
    {
        // Filled before it is bound: a first entry must not overwrite the setting.
        const QSignalBlocker quiet(m_tlsList);
        m_tlsList->addItems({Text("Keine (FTP)"), Text("FTPS explizit (AUTH TLS)"), Text("FTPS implizit")});
    }
    labelled(Text("Vers&chlüsselung: "), m_tlsList, 1, 3);
    QCheckBox* tempUpload = MakeCheckBox(QStringLiteral("TempUploadChk"), Switch::TempUpload);
    labelled(Text("Sic&her hochladen (temporärer Name): "), tempUpload, 2, 3);
    QCheckBox* mkDirs = MakeCheckBox(QStringLiteral("MkDirsChk"), Switch::MkDirs);
    labelled(Text("Fehlende Unter&ordner anlegen: "), mkDirs, 4, 3);

    // Rows 6 to 8: the wide boxes.
    int row = 5;
    for (int index : {TextTypes, BinaryTypes, IgnorePatterns})
        textRow(row++, index, MakeTextBox(index), 4);

    // Rows 9 to 12: switches left, lists and the deletion question right.
    m_switchRow = row;
    struct SwitchRow
    {
        const char* label;
        const char* name;
        Switch which;
    };
    const std::array<SwitchRow, 4> leftSwitches{{
        {"Ladewart &aktiv: ", "LadewartActiveChk", Switch::Watch},
        {"Fehler i&gnorieren: ", "IgnoreErrorsChk", Switch::IgnoreErrors},
        {"&Sounds abspielen: ", "PlaySoundsChk", Switch::Sound},
        {"A&utostart aktiv: ", "AutoStartChk", Switch::AutoStart},
    }};
    for (size_t i = 0; i < leftSwitches.size(); ++i) {
        QCheckBox* box = MakeCheckBox(Text(leftSwitches[i].name), leftSwitches[i].which);
        labelled(Text(leftSwitches[i].label), box, row + int(i), 0);
    }
    m_caseList = MakeList(QStringLiteral("ULcaseList"), &WatchSettings::setUlCase);
    labelled(Text("Dateinamen &wandeln: "), m_caseList, row, 3);
    m_intervalList = MakeList(QStringLiteral("IntervallList"), &WatchSettings::setInterval);
    labelled(Text("Upload-&Intervall: "), m_intervalList, row + 1, 3);
    QCheckBox* confirm = MakeCheckBox(QStringLiteral("ConfirmDeleteChk"), Switch::ConfDel);
    labelled(Text("Löschen von Dateien auf FTP-Se&rver bestätigen: "), confirm, row + 2, 3);
    QCheckBox* resume = MakeCheckBox(QStringLiteral("ResumeChk"), Switch::Resume);
    labelled(Text("Än&derungen seit dem letzten Lauf übertragen"), resume, row + 3, 3);

    // Every row as high as a text field, so that rows of switches are spaced like the others.
    for (int used = 0; used < row + 4; ++used)
        grid->setRowMinimumHeight(used, m_boxes[ServerName]->sizeHint().height());
    grid->setRowStretch(row + 4, 1);
    m_grid = grid;
    return frame;
}

void MainWindow::ChainTabOrder()
{
    // Down the fields of the upper rows, then down their switches; then the lower rows' switches
    // column by column; the tool bar last. A widget spanning columns comes once, a container with
    // its parts.
    QList<QWidget*> order;
    const std::array<std::pair<int, int>, 2> blocks{{{0, m_switchRow}, {m_switchRow, m_grid->rowCount()}}};
    for (const auto& [firstRow, endRow] : blocks) {
        for (int column = 0; column < m_grid->columnCount(); ++column) {
            for (int row = firstRow; row < endRow; ++row) {
                QLayoutItem* item = m_grid->itemAtPosition(row, column);
                QWidget* widget = item ? item->widget() : nullptr;
                if (!widget || qobject_cast<QLabel*>(widget))
                    continue;
                QList<QWidget*> parts{widget};
                if (widget->focusPolicy() == Qt::NoFocus)
                    parts = widget->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
                for (QWidget* part : parts)
                    if (!order.contains(part))
                        order.append(part);
            }
        }
    }
    for (QAction* action : m_toolbar->actions())
        if (QWidget* button = m_toolbar->widgetForAction(action); button && !action->isSeparator())
            order.append(button);
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
}

void MainWindow::buildTrayMenu()
{
    m_trayMenu = std::make_unique<QMenu>();
    m_trayMenu->setObjectName(QStringLiteral("TrayMenu"));
    QAction* show =
        m_trayMenu->addAction(QStringLiteral("Fenster &anzeigen"), this, &MainWindow::showMainWindow);
    show->setObjectName(QStringLiteral("TrayShow"));
    // The switch as if clicked in the window, so that clearing it counts as the user's.
    QCheckBox* watch = m_checks[size_t(Switch::Watch)];
    m_trayWatch = m_trayMenu->addAction(QStringLiteral("Ladewart a&ktiv"));
    m_trayWatch->setObjectName(QStringLiteral("TrayWatch"));
    m_trayWatch->setCheckable(true);
    m_trayWatch->setChecked(watch->isChecked());
    connect(m_trayWatch, &QAction::triggered, watch, [this, watch] {
        watch->click();
        m_trayWatch->setChecked(watch->isChecked());
    });
    connect(watch, &QCheckBox::toggled, m_trayWatch, &QAction::setChecked);
    m_trayMenu->addSeparator();
    QAction* exit = m_trayMenu->addAction(QStringLiteral("&Beenden"), toolbarButton(10), &QAction::trigger);
    exit->setObjectName(QStringLiteral("TrayExit"));
    m_tray.setMenu(m_trayMenu.get());
}

void MainWindow::BindSettings()
{
    for (int index = 0; index < TextFieldCount; ++index) {
        QLineEdit* box = m_boxes[size_t(index)];
        box->setText(m_settings.text(index));
        box->setCursorPosition(0);
        connect(box, &QLineEdit::textChanged, this,
                [this, index](const QString& text) { m_settings.setText(index, text); });
    }
    connect(&m_settings, &WatchSettings::textChanged, this, [this](int index, const QString& text) {
        QLineEdit* box = FtpTB(index);
        if (box && box->text() != text) {
            box->setText(text);
            // A text set by the program is read from its start, like a freshly loaded form.
            box->setCursorPosition(0);
        }
    });

    for (int i = 0; i < SwitchCount; ++i) {
        const auto which = Switch(i);
        QCheckBox* box = m_checks[size_t(i)];
        box->setChecked(m_settings.isOn(which));
        connect(box, &QCheckBox::toggled, this, [this, which](bool on) { m_settings.setSwitch(which, on); });
    }
    connect(&m_settings, &WatchSettings::switchChanged, this,
            [this](Switch which, bool on) { m_checks[size_t(which)]->setChecked(on); });

    connect(&m_settings, &WatchSettings::intervalChanged, m_intervalList, &QComboBox::setCurrentIndex);
    connect(&m_settings, &WatchSettings::ulCaseChanged, m_caseList, &QComboBox::setCurrentIndex);
    m_tlsList->setCurrentIndex(m_settings.tlsMode());
    connect(&m_settings, &WatchSettings::tlsModeChanged, m_tlsList, &QComboBox::setCurrentIndex);
}

void MainWindow::FillIntervalList(const QStringList& texts)
{
    m_intervalList->addItems(texts);
    m_intervalList->setCurrentIndex(m_settings.interval());
}

void MainWindow::FillCaseList(const QStringList& texts)
{
    m_caseList->addItems(texts);
    m_caseList->setCurrentIndex(m_settings.ulCase());
}

void MainWindow::fitTo(const QRect& available)
{
    // The window manager's frame comes on top of the window's own size; before the window is shown
    // it is not known, so room for a title bar and borders is kept.
    const QSize frame = isVisible() ? frameGeometry().size() - geometry().size() : QSize(8, 32);
    const QSize room = available.size() - frame;
    const auto fits = [this, &room] {
        for (QLayout* changed : {static_cast<QLayout*>(m_grid), centralWidget()->layout(), layout()}) {
            changed->invalidate();
            changed->activate();
        }
        return minimumSizeHint().width() <= room.width() && minimumSizeHint().height() <= room.height();
    };
    // First the long labels wrap; then the pictures, which only decorate, give way to tighter rows.
    if (!fits()) {
        for (QLabel* label : m_grid->parentWidget()->findChildren<QLabel*>())
            label->setWordWrap(true);
    }
    if (!fits()) {
        m_pictures->hide();
        m_toolbar->setIconSize(QSize(16, 16));
        m_grid->setVerticalSpacing(2);
        m_grid->setContentsMargins(6, 2, 6, 2);
        centralWidget()->layout()->setContentsMargins(4, 2, 4, 2);
        fits();
    }
    // Paths and type lists read best in wide text fields.
    const int roomyFields = fontMetrics().horizontalAdvance(QLatin1Char('x')) * 40;
    const QSize wanted(sizeHint().width() + roomyFields - m_boxes[ServerName]->minimumWidth(),
                       sizeHint().height());
    resize(wanted.boundedTo(room).expandedTo(minimumSizeHint()));
}

QLineEdit* MainWindow::FtpTB(int index) const
{
    return (index >= 0 && index < TextFieldCount) ? m_boxes[size_t(index)] : nullptr;
}

QAction* MainWindow::toolbarButton(int position) const
{
    const QList<QAction*> actions = m_toolbar->actions();
    return (position >= 1 && position <= actions.size()) ? actions[position - 1] : nullptr;
}

QString MainWindow::statusBarText() const
{
    return m_statusText->text();
}

void MainWindow::HideMainWindow()
{
    if (m_tray.isInNotificationArea())
        hide();
    else
        showMinimized();
}

void MainWindow::ToggleMainWindow()
{
    if (isVisible() && !isMinimized())
        hide();
    else
        showMainWindow();
}

void MainWindow::showMessage(MessageIcon icon, const QString& text)
{
    MessageBoxes::show(this, icon, text, MessageBoxes::Buttons::Ok, MessageBoxes::Answer::Ok);
}

bool MainWindow::askYesNo(const QString& text, bool yesIsDefault)
{
    return MessageBoxes::askYesNo(this, text, yesIsDefault);
}

bool MainWindow::askWithDetails(MessageIcon icon, const QString& text, const QString& details)
{
    return MessageBoxes::show(this, icon, text, MessageBoxes::Buttons::YesNo, MessageBoxes::Answer::No,
                              details) == MessageBoxes::Answer::Yes;
}

void MainWindow::showError(const QString& text, const QString& technical)
{
    MessageBoxes::show(this, MessageIcon::Error, text, MessageBoxes::Buttons::Ok, MessageBoxes::Answer::Ok,
                       technical);
}

void MainWindow::showMainWindow()
{
    if (isMinimized())
        showNormal();
    else
        show();
    raise();
    activateWindow();
}

void MainWindow::setStatusBarText(const QString& text)
{
    m_statusText->setText(EscapeControlCharacters(text));
}

void MainWindow::showStatus(const QIcon& picture, const QString& tip)
{
    setWindowIcon(picture);
    m_tray.ModifyTrayIcon(picture, tip);
}

void MainWindow::setWatchControlsEnabled(bool enabled)
{
    QCheckBox* watch = m_checks[size_t(Switch::Watch)];
    QCheckBox* noSubDir = m_checks[size_t(Switch::NoSubDir)];
    // A disabled box hands the focus on to the next control; the frame keeps it meanwhile, so
    // ticking a switch by keyboard leaves the focus on it.
    if (!enabled && (watch->hasFocus() || noSubDir->hasFocus())) {
        m_focusWhileDisabled = focusWidget();
        m_grid->parentWidget()->setFocus(Qt::OtherFocusReason);
    }
    watch->setEnabled(enabled);
    m_trayWatch->setEnabled(enabled);
    noSubDir->setEnabled(enabled);
    if (enabled && m_focusWhileDisabled) {
        m_focusWhileDisabled->setFocus(Qt::OtherFocusReason);
        m_focusWhileDisabled = nullptr;
    }
}

void MainWindow::replaceText(int index, const QString& text)
{
    // setText would clear the field's undo history; a replacing insert is one more step in it.
    QLineEdit* box = m_boxes[size_t(index)];
    box->selectAll();
    box->insert(text);
}

void MainWindow::focusField(int index)
{
    m_boxes[size_t(index)]->setFocus(Qt::OtherFocusReason);
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    if (m_unloading) {
        event->accept();
        return;
    }
    // The close box only hides the window: the program runs on in the notification area. The first
    // time, the user is told so, or a program still running would come as a surprise.
    event->ignore();
    if (m_tray.isInNotificationArea() && GetAppSetting(TrayHintKey, QString()).isEmpty()) {
        SaveAppSetting(TrayHintKey, QStringLiteral("1"));
        MessageBoxes::information(this, TrayHint());
    }
    HideMainWindow();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut && watched->property(IndexProperty).isValid()) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // Switching to another window or opening a popup is no leaving of the field.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            emit fieldLeft(watched->property(IndexProperty).toInt());
    } else if (event->type() == QEvent::MouseButtonRelease &&
               std::find(m_images.begin(), m_images.end(), watched) != m_images.end()) {
        emit pictureClicked();
    } else if (auto* label = qobject_cast<QLabel*>(watched);
               label && event->type() == QEvent::MouseButtonRelease &&
               static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        if (auto* box = qobject_cast<QCheckBox*>(label->buddy()); box && box->isEnabled()) {
            box->setFocus(Qt::MouseFocusReason);
            box->click();
        }
    } else if (auto* button = qobject_cast<QToolButton*>(watched);
               button && event->type() == QEvent::KeyPress) {
        // Return presses the folder button as Space does.
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            button->click();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

} // namespace ladewart
