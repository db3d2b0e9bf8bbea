#include "app/backstage/BackstagePage.h"

#include "foundation/FocusOrder.h"

#include <QFontDatabase>
#include <QFrame>
#include <QVBoxLayout>

namespace qor::gui {

TTitleFontChoice gChooseTitleFont(bool hasSegoe, bool hasTahoma, const QString& systemFace, int size, int fallbackSize)
{
    if (hasSegoe)
        return {QStringLiteral("Segoe UI"), size};
    if (hasTahoma)
        return {QStringLiteral("Tahoma"), size};
    return {systemFace, fallbackSize};
}

QFont gMakeTitleFont(int size, int fallbackSize)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::TitleFont);
    const TTitleFontChoice choice =
        gChooseTitleFont(QFontDatabase::hasFamily(QStringLiteral("Segoe UI")),
                         QFontDatabase::hasFamily(QStringLiteral("Tahoma")), font.family(), size, fallbackSize);
    font.setFamily(choice.face);
    font.setPixelSize(choice.pixelSize);
    return font;
}

TBackstageLabel::TBackstageLabel(QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void TBackstageLabel::SetText(const QString& text)
{
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    setText(shown);
}

QWidget* gNamed(QWidget* widget, unsigned id)
{
    widget->setObjectName(QString::number(id));
    return widget;
}

TBackstagePage::TBackstagePage(unsigned id, QWidget* parent) : QWidget(parent), m_titleFont(gMakeTitleFont(30, 25))
{
    setObjectName(QString::number(id));
}

void TBackstagePage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    gArrangeTabOrder(*this);
    // While the window starts (not active yet) the command line keeps the focus.
    if (window()->isActiveWindow())
        gFocusIntoShownPage(*this);
}

TBackstagePageWithCaption::TBackstagePageWithCaption(unsigned id, unsigned captionId, unsigned separatorId,
                                                     const QString& caption, QWidget* parent)
    : TBackstagePage(id, parent)
{
    m_caption = new QLabel(caption, this);
    m_caption->setObjectName(QString::number(captionId));
    m_caption->setTextFormat(Qt::PlainText);
    m_caption->setFont(m_titleFont);

    m_separator = new QFrame(this);
    m_separator->setObjectName(QString::number(separatorId));
    m_separator->setFrameShape(QFrame::HLine);
    m_separator->setFrameShadow(QFrame::Plain);

    m_body = new QWidget(this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(30, 24, 30, 24);
    layout->setSpacing(10);
    layout->addWidget(m_caption);
    layout->addWidget(m_separator);
    layout->addWidget(m_body, 1);
}

} // namespace qor::gui
