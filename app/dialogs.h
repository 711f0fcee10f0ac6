// Every question the window puts to the user goes through these two functions, so that a test
// can answer in place of a person.
#pragma once

#include <QString>

#include <functional>

class QWidget;

enum class FileDialogKind { Save, Open };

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

// A modal yes/no question; No is the default button. True when the user answers yes.
bool ask_yes_no(QWidget *parent, const QString &title, const QString &text);

using FileDialogHook = std::function<QString(const FileDialogRequest &)>;
using QuestionHook = std::function<bool(const QString &title, const QString &text)>;

// Answer in place of the real dialogs; an empty function brings the real ones back.
void set_file_dialog_hook(FileDialogHook hook);
void set_question_hook(QuestionHook hook);
