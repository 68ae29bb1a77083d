/*
 * Names the application after the program's title through QApplication and sets nothing else.
 */
#include "ui/startup/AppIdentity.h"

#include <QApplication>

#include "app/ProgramTitle.h"
#include "ui/widgets/UiText.h"

void SetApplicationIdentity() { QApplication::setApplicationName(ToQ(ApplicationTitle())); }
