/*
 * Fills the shared add-item dialog with the new contact group's captions and gives it its own
 * object name.
 */
#include "ui/personal/TfrmAddContactGroup.h"

TfrmAddContactGroup::TfrmAddContactGroup(QWidget* parent)
    : TfrmAddItemTemplate(
          QStringLiteral("Add contact group"), QStringLiteral("New contact directory"),
          QStringLiteral("Type the name of the new directory here-below and then press OK."), false,
          parent) {
    setObjectName(QStringLiteral("frmAddContactGroup"));
}
