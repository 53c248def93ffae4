/*
 * Every caller is told a user is logged in; no login window ever appears.
 */
#include "Login.h"

#include "LoginState.h"

bool EnsureLoggedIn(QWidget*)
{
    return true;
}
