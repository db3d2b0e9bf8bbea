/*
 * Shared helpers and base classes of the backstage pages. A translatable widget keeps its
 * untranslated source text and a fixed suffix as Qt properties. gRetranslate can then walk a
 * widget tree and reset every marked label, button or group title. TBackstagePage sets the title
 * font and rearranges the tab order on each show. TBackstagePageWithCaption adds a caption, a
 * horizontal rule and a stretching body in a vertical layout.
 */
#include "app/backstage/BackstagePage.h"

#include "foundation/FocusOrder.h"
#include "platform/cmd/ModelLookup.h"
#include "platform/core/TModelError.h"
#include "platform/ctrl/Translate.h"

#include <QAbstractButton>
#include <QFontDatabase>
#include <QFrame>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qor::gui {

// Prefers Segoe UI, then Tahoma, at size. Otherwise it keeps the system title face at
// fallbackSize: (false, false, face, 30, 25) gives face at 25 pixels.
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
    // Starts from the system title font so its other attributes are kept; only the family and
    // pixel size are replaced.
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
    // CRLF line ends become plain LF before the text is shown.
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    setText(shown);
}

QWidget* gNamed(QWidget* widget, unsigned id)
{
    // Widgets are named by their numeric id, the same form TBackstagePage uses for its own object
    // name.
    widget->setObjectName(QString::number(id));
    return widget;
}

namespace {

constexpr const char* cSourceProperty = "translationSource";
constexpr const char* cSuffixProperty = "translationSuffix";

void gShowTranslated(QWidget* widget)
{
    // Translated afresh on each call; the suffix is appended after translation and is never
    // translated itself.
    const QString text =
        qlang::gTranslate(widget->property(cSourceProperty).toString()) + widget->property(cSuffixProperty).toString();
    // Only labels, buttons and group boxes are updated; any other widget carries the properties
    // without effect.
    if (auto* label = qobject_cast<QLabel*>(widget))
        label->setText(text);
    else if (auto* button = qobject_cast<QAbstractButton*>(widget))
        button->setText(text);
    else if (auto* group = qobject_cast<QGroupBox*>(widget))
        group->setTitle(text);
}

} // namespace

QWidget* gMarkTranslatable(QWidget* widget, const char* source, const QString& suffix)
{
    widget->setProperty(cSourceProperty, QString::fromUtf8(source));
    widget->setProperty(cSuffixProperty, suffix);
    gShowTranslated(widget);
    return widget;
}

void gRetranslate(QWidget* root)
{
    if (root->property(cSourceProperty).isValid())
        gShowTranslated(root);
    // findChildren searches recursively, so every marked descendant is updated; the root was
    // handled above.
    for (QWidget* widget : root->findChildren<QWidget*>())
        if (widget->property(cSourceProperty).isValid())
            gShowTranslated(widget);
}

void gPressOnEnter(QLineEdit* field, QPushButton* button)
{
    // Return clicks the button only while it is enabled, so Enter cannot run an action whose
    // button is disabled.
    QObject::connect(field, &QLineEdit::returnPressed, button, [button] {
        if (button->isEnabled())
            button->click();
    });
}

CStringU gPathAsCommandsTakeIt(const CStringU& typed)
{
    // A text the model rejects as a design path (TModelError) is returned as typed.
    try {
        return qor::cmd::gDesignPath(typed, "path");
    } catch (const qor::core::TModelError&) {
        return typed;
    }
}

TBackstagePage::TBackstagePage(unsigned id, QWidget* parent) : QWidget(parent), m_titleFont(gMakeTitleFont(30, 25))
{
    setObjectName(QString::number(id));
}

void TBackstagePage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The tab order is rearranged on every show, after the base handling.
    gArrangeTabOrder(*this);
}

TBackstagePageWithCaption::TBackstagePageWithCaption(unsigned id, unsigned captionId, unsigned separatorId,
                                                     const char* caption, QWidget* parent)
    : TBackstagePage(id, parent)
{
    m_caption = gTranslatable(new QLabel(this), caption);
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
    // Stretch factor 1 gives the body all spare height, while the caption and the rule keep their
    // natural size.
    layout->addWidget(m_body, 1);
}

} // namespace qor::gui
