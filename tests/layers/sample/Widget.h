// A header that includes Qt: the check of the core must reject a folder that holds it.
#pragma once

#include <QtCore/QObject>
