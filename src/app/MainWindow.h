// The main window: the tool bar, the frame "Konfiguration" whose controls are bound both ways to
// the live settings, three pictures on the left and the status bar. It is the engine's user
// interface: message boxes, status bar text, and the status shown in window icon and tray icon.
#pragma once

#include "app/EntryFields.h"
#include "engine/UserInterface.h"
#include "engine/WatchStatus.h"
#include "settings/WatchSettings.h"

#include <QMainWindow>
#include <QPointer>

#include <array>
#include <memory>

class QAction;
class QCheckBox;
class QMenu;
class QComboBox;
class QGridLayout;
class QToolBar;
class QLabel;
class QLineEdit;

namespace ladewart {

class TrayIcon;

class MainWindow : public QMainWindow, public UserInterface, public EntryFields
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MainWindow)

public:
    // Tool bar positions, 1-based; 4, 7 and 11 are separators.
    static constexpr int ToolbarPositions = 12;

    MainWindow(WatchSettings& settings, TrayIcon& tray, QWidget* parent = nullptr);
    ~MainWindow() override;

    // The shown texts of the two choice lists; neither has a selection afterwards.
    void FillIntervalList(const QStringList& texts);
    void FillCaseList(const QStringList& texts);

    // Sizes the window for the screen's available area: roomy text fields where there is room,
    // no pictures and tighter rows where the full layout would not fit.
    void fitTo(const QRect& available);

    QLineEdit* FtpTB(int index) const;
    QAction* toolbarButton(int position) const;
    QString statusBarText() const;

    // Hides the window; where no notification area could bring it back, minimises it instead.
    void HideMainWindow();
    // Hides a shown window, shows a hidden (or minimised) one.
    void ToggleMainWindow();

    // Window icon, tray picture and tray tip.
    void showStatus(const QIcon& picture, const QString& tip);

    // Said once, at the first close of the window while the tray icon stands.
    static QString TrayHint();

    // The tray icon's menu.
    QMenu* trayMenu() const { return m_trayMenu.get(); }

    // From now on a close request closes the window instead of hiding it.
    void setUnloading() { m_unloading = true; }

    // UserInterface
    void showMessage(MessageIcon icon, const QString& text) override;
    bool askYesNo(const QString& text, bool yesIsDefault) override;
    bool askWithDetails(MessageIcon icon, const QString& text, const QString& details) override;
    void showError(const QString& text, const QString& technical) override;
    void showMainWindow() override;
    void setStatusBarText(const QString& text) override;
    void setWatchControlsEnabled(bool enabled) override;

    // EntryFields
    void replaceText(int index, const QString& text) override;
    void focusField(int index) override;

signals:
    // The focus left the text box of this index (a move inside the window, not a window switch).
    void fieldLeft(int index);
    // The user (not the program) cleared the monitoring switch.
    void watchClearedByUser();
    void folderButtonClicked();
    void pictureClicked();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildToolbar();
    // The tray icon's menu: show the window, the monitoring switch, end the program.
    void buildTrayMenu();
    QWidget* BuildPictures();
    QWidget* BuildFrame();
    QLineEdit* MakeTextBox(int index);
    QCheckBox* MakeCheckBox(const QString& name, Switch which);
    QComboBox* MakeList(const QString& name, void (WatchSettings::*setter)(int));
    void BindSettings();
    void ChainTabOrder();

    WatchSettings& m_settings;
    TrayIcon& m_tray;
    std::array<QLineEdit*, TextFieldCount> m_boxes{};
    std::array<QCheckBox*, SwitchCount> m_checks{};
    std::array<QLabel*, 2> m_images{};
    QComboBox* m_intervalList = nullptr;
    QComboBox* m_caseList = nullptr;
    QComboBox* m_tlsList = nullptr;
    QLabel* m_statusText = nullptr;
    QGridLayout* m_grid = nullptr;
    QToolBar* m_toolbar = nullptr;
    QWidget* m_pictures = nullptr;
    std::unique_ptr<QMenu> m_trayMenu;
    QAction* m_trayWatch = nullptr;
    int m_switchRow = 0; // the first row of the switches below the text fields
    QPointer<QWidget> m_focusWhileDisabled;
    bool m_unloading = false;
};

} // namespace ladewart
