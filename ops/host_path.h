// User file names between Qt and the link. The front ends and the worker hold them as
// QString; the link takes them as the system's bytes: on Linux the bytes the user gave, which
// need not be in any encoding, and on Windows UTF-8, which the link turns into UTF-16 for the
// W calls (never the ANSI code page, which cannot spell most names).
//
// On Linux a name whose bytes the locale's encoding cannot read still travels in a QString
// without loss: each such byte is held as one lone low surrogate, U+DC80..U+DCFF, and turned
// back into the same byte on the way down (as Python does). It is shown as a replacement
// character; only the link's own file calls take it.
#pragma once

#include <QByteArray>
#include <QFileInfo>
#include <QString>
#include <QStringList>

// The path as the link's file calls take it.
QByteArray host_path(const QString &path);
// A path the link or the system gave, for the worker's fields and the log.
QString path_from_host(const QByteArray &bytes);

// `path` made absolute against the working folder, as QDir::absolutePath() does, but also on
// Linux where the working folder's name is in no encoding (QDir would spell it otherwise).
QString absolute_host_path(const QString &path);

// The program's arguments, each as path_from_host makes it on Linux; on Windows, from the
// wide command line (main's argv is in the ANSI code page there).
QStringList program_arguments(int argc, char *argv[]);

// The system's own words for its error `code` (link/system_error.h), decoded as the UTF-8 they
// come in on every system; empty for 0 or when the system has none. Every line that gives the
// system's reason takes it from here.
QString system_words(int code);

// The log line for a failed save whose bytes were kept under another name (`kept`, as
// write_host_file's kept_at gave it, link/drive.h); empty when there is none.
QString kept_copy_line(const std::string &kept);

// The folder for the user's own data: on Linux $XDG_DATA_HOME when it is an absolute path
// (the XDG base-directory rules ignore a relative one), else $HOME/.local/share; on Windows
// %LOCALAPPDATA%. Empty, with the reason in `why`, when none is known (no HOME).
QString user_data_folder(QString *why);

// Makes the folder `path` and the folders above it that are missing, by the names the link
// will use; true when it is a folder now.
bool make_host_folder(const QString &path);

// The names of the regular files in `folder` (no folders, no names starting with '.'), sorted,
// each as path_from_host makes it: also on Linux in a folder whose name QDir cannot spell.
QStringList host_folder_files(const QString &folder);

// The whole file, read by the name the link will open; on Linux also a pipe or a FIFO, to its
// end. False when it cannot be read, with why in `why`: the system's words, or that it is too
// large to be held whole.
bool read_host_bytes(const QString &path, QByteArray *bytes, QString *why);
// The same where only the bytes matter: empty when it cannot be read.
QByteArray read_host_bytes(const QString &path);
// What read_host_bytes reads with, one source per system: false when the file could not be
// read, with the system's code in `error` (0 when it gave none), or with `too_large` when it
// holds more than `limit` bytes.
bool read_whole_host_file(const QString &path, qint64 limit, QByteArray *bytes, int *error,
                          bool *too_large);

// What a user's file is, asked by the name the link will open: QFileInfo's answers, also on
// Linux for a name QFileInfo cannot spell (one that is not in the locale's encoding).
class HostFileInfo {
public:
    explicit HostFileInfo(const QString &path);
    bool exists() const { return exists_; }
    bool isDir() const { return dir_; }
    bool isFile() const { return file_; }
    qint64 size() const { return size_; }
    // The same for every name of one file (links included); empty when it does not exist.
    QByteArray identity() const { return identity_; }

private:
    bool exists_ = false, dir_ = false, file_ = false;
    qint64 size_ = 0;
    QByteArray identity_;
};
