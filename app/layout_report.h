// Where the window's controls are on the screen, for a script that presses them as a user
// would (scripts/windows-check): the fonts and the style of each machine put them elsewhere,
// so no script can know in advance. Given --layout-report FILE (hidden from --help), the window
// keeps FILE up to date, one control a line, tab-separated:
//
//   <class of its window>  <kind>  <label>  <x>  <y>  <state>
//
//   button    its text without '&'        enabled|disabled
//   menu      an open menu's entry        enabled|disabled
//   text      the view's class            the number of paragraphs it holds
//   progress  the bar's class             value/maximum
//
// x and y are the control's middle in screen coordinates. The controls of every visible window
// are listed, a question's Yes and No included.
#pragma once

#include <QString>

class QObject;

// Looks every few tenths of a second while `owner` lives; writes only what changed.
void start_layout_report(const QString &path, QObject *owner);
