// Starting checks from the menus and the timer: the data module's action
// "Check All Accounts For New Messages" with its check-mail submenu (the
// section toolbars' drop-down and the mail window's "Check for New
// Messages"), the one-account click, and the automatic check at the
// interval of the settings.
#pragma once

#include <QString>

#include <functional>

class QAction;
class QMenu;
class Tdm;

// Fills Menu anew: CheckAll (the default item), "Manage Mail/RSS
// Accounts...", the active accounts with a receive server by kind and name
// (19 on the first level, 20 on each "More..." inside it, "&" shown as it
// is), "Velm Support VLM" (enabled while the support feed may be checked)
// and "Cancel". An account item checks that account alone.
void FillCheckMailMenu(QMenu& Menu, Tdm& Module, QAction* CheckAll);

// Checks only the account with that id (-99: the support feed).
void CheckAccMailClick(Tdm& Module, int AccountId);

// One tick of the automatic check: a check starts when AutoCheckMail is on,
// the computer is online, nothing else runs, the tables are usable, a user
// with the right "Receive Mail" is signed in and DoNotDisturb is off. True
// when one started.
bool MailCheckerTimerTimer(Tdm& Module);
// Tests: the answer of the connected state (empty: the system's).
void SetInternetConnectedAnswer(std::function<bool()> Answer);

// The data module's check action and timer, and where the end texts of a
// check without its progress window go (the MiniBar's status text); once
// when the data module is made.
void InstallMailCheckCommands(Tdm& Module, std::function<void(const QString&)> SetStatusText);
// The status-text outlet of InstallMailCheckCommands (tests replace it).
void SetMailStatusTextOutlet(std::function<void(const QString&)> SetStatusText);
void ShowMailStatusText(const QString& Text);
