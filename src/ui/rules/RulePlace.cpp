/*
 * Builds a rule place that holds only the locations' mail folder, with a null tree.
 */
#include "ui/rules/RulePlace.h"

#include "app/Locations.h"

TRulePlace MailFolderRulePlace() {
    TRulePlace place;
    place.folders.MailDir = Locations().MailDir;
    return place;
}
