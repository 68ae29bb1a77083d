// The OAuth2 sign-in of the account commands.
#pragma once

#include <map>
#include <string>

#include "cli/Commands.h"
#include "personal/cAccounts.h"

struct DataLocations;

// --oauth2 ISSUER|PROVIDER [--client-id ID] [--client-secret S] [--scopes S]
// [--mechanism xoauth2|oauthbearer] into the account; an error text or "".
std::string FillOAuth2Options(std::map<std::string, std::string>& opts, cAccount& a);
// Runs the browser sign-in and keeps the refresh token; the exit code.
int SignInAccount(const DataLocations& loc, const cAccount& account);
// account signin NAME
int SignInCommand(const CliArgs& args);
