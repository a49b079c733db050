/*
 * Supplies one read-only set of initial preferences, built on first use.
 */
#include "params/UserPreferences.h"

const UserPreferences &UserPreferences::defaults()
{
    static const UserPreferences values;
    return values;
}
