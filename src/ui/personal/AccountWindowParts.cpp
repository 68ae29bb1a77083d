/*
 * Small builders for the account windows. Each makes a named widget or a layout row: headings,
 * edits, buttons, the port row with its security combo, the test row, and a right-aligned button
 * row. A widget's object name lets the windows find it later. TWrappedNote keeps a wrapped label
 * tall enough for its lines.
 */
#include "ui/personal/AccountWindowParts.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/personal/AccountFields.h"

namespace {

class TWrappedNote : public QLabel {
  public:
    using QLabel::QLabel;

  protected:
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        // After each resize, the label asks for the height its wrapped text needs at the new width
        // and holds it as its minimum, so a layout that ignores height-for-width still does not
        // clip it.
        setMinimumHeight(heightForWidth(width()));
    }
};

}  // namespace

QLabel* NewWrappedNote(QWidget* parent, const char* objectName) {
    auto* note = new TWrappedNote(parent);
    note->setObjectName(QString::fromLatin1(objectName));
    note->setWordWrap(true);
    return note;
}

QWidget* WindowHeading(QWidget* parent, const QString& title, const QString& text) {
    auto* box = new QWidget(parent);
    auto* heading = new QLabel(title, box);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    auto* description = new QLabel(text, box);
    description->setWordWrap(true);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 4);
    layout->addWidget(heading);
    layout->addWidget(description);
    return box;
}

QLineEdit* NewEdit(QWidget* parent, const char* objectName, const QString& text) {
    auto* edit = new QLineEdit(text, parent);
    edit->setObjectName(QString::fromLatin1(objectName));
    return edit;
}

QPushButton* NewButton(QWidget* parent, const char* objectName, const QString& caption) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(objectName));
    return button;
}

QWidget* PortRow(QLineEdit* port, TSecurityPort* security) {
    auto* box = new QWidget(port->parentWidget());
    // 80 pixels keeps the port edit short, and the trailing stretch keeps the edit and the combo
    // together at the left.
    port->setMaximumWidth(80);
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(port);
    layout->addWidget(security->Combo());
    layout->addStretch();
    return box;
}

QHBoxLayout* TestRow(QPushButton* button, QWidget* result) {
    auto* row = new QHBoxLayout;
    // Top-aligned so the button stays level with the first line of the scrolling result.
    row->addWidget(button, 0, Qt::AlignTop);
    row->addWidget(result, 1);
    return row;
}

QHBoxLayout* ButtonRow(std::initializer_list<QPushButton*> buttons) {
    auto* row = new QHBoxLayout;
    // The leading stretch pushes every button to the right, in the given order.
    row->addStretch();
    for (QPushButton* b : buttons) row->addWidget(b);
    return row;
}
