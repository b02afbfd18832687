/*
 * Builds the about dialog's widgets in the constructor and routes its two actions to the callbacks
 * it was given. The update button calls openUpdateSearch directly, while a click on the picture
 * reaches the stored openMakerSite through eventFilter, because a QLabel has no clicked signal.
 */
#include "app/AboutDialog.h"

#include "app/Pictures.h"
#include "util/ProductInfo.h"
#include "util/VersionText.h"

#include <QDialogButtonBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

namespace ladewart {

AboutDialog::AboutDialog(std::function<void()> openMakerSite, std::function<void()> openUpdateSearch,
                         QWidget* parent)
    : QDialog(parent), m_openMakerSite(std::move(openMakerSite))
{
    setObjectName(QStringLiteral("AboutDialog"));
    setWindowTitle(QStringLiteral("Info über FTP-Ladewart"));

    auto* picture = new QLabel;
    picture->setObjectName(QStringLiteral("AboutPicture"));
    picture->setPixmap(Picture(QStringLiteral("brand-low")).pixmap(QSize(64, 64)));
    picture->setCursor(Qt::PointingHandCursor);
    picture->setToolTip(QStringLiteral("Zur Web-Seite von Norvado Software"));
    // eventFilter recognises the picture by the object name set above, so the name and the filter
    // must match.
    picture->installEventFilter(this);

    auto* title = new QLabel(ProductTitle() + VersionText(256));
    title->setObjectName(QStringLiteral("AboutTitle"));
    QFont titleFont = title->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.4);
    title->setFont(titleFont);

    auto* description = new QLabel(Description());
    description->setObjectName(QStringLiteral("AboutDescription"));
    description->setWordWrap(true);
    auto* maker = new QLabel(MakerName());

    auto* texts = new QVBoxLayout;
    texts->addWidget(title);
    texts->addWidget(description);
    texts->addWidget(maker);
    texts->addStretch(1);

    auto* top = new QHBoxLayout;
    top->addWidget(picture, 0, Qt::AlignTop);
    top->addSpacing(12);
    top->addLayout(texts, 1);

    auto* buttons = new QDialogButtonBox;
    QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("AboutOk"));
    // As the default button, OK answers Enter; its accepted signal closes the dialog through
    // accept.
    ok->setDefault(true);
    QPushButton* update =
        buttons->addButton(QStringLiteral("Nach Updates suchen"), QDialogButtonBox::ActionRole);
    update->setObjectName(QStringLiteral("AboutUpdateSearch"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    // With the dialog as context, the connection ends when the dialog is destroyed.
    connect(update, &QPushButton::clicked, this, std::move(openUpdateSearch));

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addSpacing(8);
    layout->addWidget(buttons);
    // The dialog takes exactly the size its contents need, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

QString AboutDialog::Description()
{
    return QStringLiteral(
        "Hält einen Ordner auf einem FTP-Server mit einem lokalen Ordner auf dem gleichen Stand.");
}

bool AboutDialog::eventFilter(QObject* watched, QEvent* event)
{
    // Any mouse button's release on the picture counts as a click; the event is then still handed
    // to QDialog's filter, whose result is returned.
    if (event->type() == QEvent::MouseButtonRelease &&
        watched->objectName() == QStringLiteral("AboutPicture"))
        m_openMakerSite();
    return QDialog::eventFilter(watched, event);
}

} // namespace ladewart
