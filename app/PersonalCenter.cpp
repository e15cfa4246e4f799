/*
 * Makes the dialog through whichever routes are installed at that moment.
 */
#include "app/PersonalCenter.h"

#include "app/AppRoutes.h"

PersonalCenter* PersonalCenter::create() {
    return AppRoutes::current().createPersonalCenter();
}
