// Every question the window puts to the user goes through these two functions, so that a test
// can answer in place of a person.
#pragma once

#include <QString>

#include <functional>
#include <vector>

class QWidget;

enum class FileDialogKind { Save, Open, Folder };

struct FileDialogRequest {
    FileDialogKind kind;
    QString caption;
    QString dir;
    QString filter;
};

// The modal save or open dialog, with `parent` as its parent, no selected-filter output and
// default options. An empty result means the user cancelled.
QString ask_file_name(QWidget *parent, FileDialogKind kind, const QString &caption,
                      const QString &dir, const QString &filter);

// One entry of a dialog's list of file types: what the list shows, and the patterns it
// filters on, as Windows takes them ("*.sfc;*.smc").
struct FileType {
    QString name;
    QString patterns;
};

// The file types of a Qt name filter ("SFC ROM(*.sfc *.smc);;All files (*)"), in order; a
// pattern that names no extension ("*") is shown without its parentheses, as Windows adds
// them itself.
std::vector<FileType> file_types(const QString &filter);

// A modal question with a warning icon whose answers are "Choose Folder..." and Cancel (the
// default); true for the folder. Answered by the question hook too.
bool ask_choose_folder(QWidget *parent, const QString &title, const QString &text);

// The question before a write that destroys what the cassette holds: the same, with a warning
// icon.
bool ask_before_write(QWidget *parent, const QString &title, const QString &text);

// A modal yes/no question; No is the default button. True when the user answers yes.
bool ask_yes_no(QWidget *parent, const QString &title, const QString &text);

// The folder the file dialogs open in: the working folder ("./"). On Windows, where a shortcut
// or Explorer starts a program in its own folder, that folder would put the user's files among
// the program's DLLs (and an installed program's folder cannot be written at all): there, a
// working folder that is the program's own gives way to the user's Documents folder.
QString dialog_start_dir();
// The choice itself: `documents` where `working` and `program` are the same folder (as
// Windows compares names: letter case aside), "./" otherwise.
QString dialog_start_dir(const QString &working, const QString &program, const QString &documents);

using FileDialogHook = std::function<QString(const FileDialogRequest &)>;
using QuestionHook = std::function<bool(const QString &title, const QString &text)>;

// Answer in place of the real dialogs; an empty function brings the real ones back.
void set_file_dialog_hook(FileDialogHook hook);
void set_question_hook(QuestionHook hook);
