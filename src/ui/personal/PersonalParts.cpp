/*
 * Supplies pieces shared by the personal-data windows: dialog headings, named buttons, list
 * pictures, and conversions between name lists, list widgets and memo text. The widgets made here
 * get `parent` as their parent. The layouts returned are not set on any widget; the caller adds
 * them to its own layout, which then owns them.
 */
#include "ui/personal/PersonalParts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>

#include "store/cPR3Message.h"
#include "ui/widgets/UiPictures.h"
#include "ui/widgets/UiText.h"

QBoxLayout* MakeHeading(QWidget* parent, const QString& title, const QString& text) {
    auto* picture = new QLabel(parent);
    // The picture is the style's information icon, drawn at 32 pixels.
    picture->setPixmap(parent->style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32));
    auto* lblTitle = new QLabel(title, parent);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    // The label's current font is copied so that only its weight changes.
    QFont bold = lblTitle->font();
    bold.setBold(true);
    lblTitle->setFont(bold);
    auto* lblText = new QLabel(text, parent);
    lblText->setObjectName(QStringLiteral("lblDescription"));
    lblText->setWordWrap(true);
    auto* texts = new QVBoxLayout;
    texts->addWidget(lblTitle);
    texts->addWidget(lblText);
    auto* heading = new QHBoxLayout;
    heading->addWidget(picture, 0, Qt::AlignTop);
    heading->addLayout(texts, 1);
    return heading;
}

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    // With auto-default off, Enter does not press whichever button has focus; OkCancelRow chooses
    // the default explicitly.
    button->setAutoDefault(false);
    return button;
}

QBoxLayout* OkCancelRow(QPushButton* ok, QPushButton* cancel) {
    // Enter presses OK.
    ok->setDefault(true);
    auto* row = new QHBoxLayout;
    // The stretch pushes both buttons to the right edge of the row.
    row->addStretch();
    row->addWidget(ok);
    row->addWidget(cancel);
    return row;
}

QIcon SignaturePicture(bool isDefault) {
    return isDefault ? CommandPicture("emblem-default", QStyle::SP_DialogApplyButton)
                     : CommandPicture("text-x-generic", QStyle::SP_FileIcon);
}

QIcon GroupPicture(bool mainGroup) {
    return mainGroup ? CommandPicture("x-office-address-book", QStyle::SP_DirHomeIcon)
                     : CommandPicture("folder", QStyle::SP_DirIcon);
}

QStringList ToQList(const std::vector<std::string>& names) {
    QStringList list;
    for (const auto& n : names) list.append(ToQ(n));
    return list;
}

void FillNameList(QListWidget& list, const std::vector<std::string>& names) {
    list.clear();
    list.addItems(ToQList(names));
    // An empty list is left with no focused row, so FocusedName then gives an empty string.
    if (list.count() > 0) list.setCurrentRow(0);
}

std::string FocusedName(const QListWidget& list) {
    const QListWidgetItem* item = list.currentItem();
    // No focused line gives an empty string.
    return item ? ToStd(item->text()) : std::string();
}

std::vector<std::string> MemoLines(const QString& text) { return pr3m_SplitLines(ToStd(text)); }

QString MemoText(const std::vector<std::string>& lines) {
    QStringList texts = ToQList(lines);
    // Lines are joined by "\n" with no break after the last one, for example {"a","b"} gives
    // "a\nb".
    return texts.join(QLatin1Char('\n'));
}
