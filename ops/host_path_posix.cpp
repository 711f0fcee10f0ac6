// Linux: the link's paths are the user's bytes, whatever their encoding.
#include "ops/host_path.h"

#include <QDir>
#include <QFile>
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
#include <QTextCodec>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr ushort ESCAPE_BASE = 0xDC00;

bool is_escape(const QString &path, int i) {
    const ushort c = path.at(i).unicode();
    return c >= 0xDC80 && c <= 0xDCFF && (i == 0 || !path.at(i - 1).isHighSurrogate());
}

// The length of the well-formed UTF-8 sequence at `p` (at most `left` bytes), 0 if none.
int utf8_sequence(const uchar *p, int left) {
    const uchar lead = p[0];
    int length;
    uchar low = 0x80, high = 0xBF; // the range of the second byte
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0; // no overlong forms
        if (lead == 0xED)
            high = 0x9F; // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        if (lead == 0xF4)
            high = 0x8F; // nothing past U+10FFFF
    } else {
        return 0;
    }
    if (left < length || p[1] < low || p[1] > high)
        return 0;
    for (int k = 2; k < length; ++k) {
        if ((p[k] & 0xC0) != 0x80)
            return 0;
    }
    return length;
}

// Whether QFile's names are UTF-8: always with Qt 6, with Qt 5 when the locale's is.
bool locale_is_utf8() {
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    return true;
#else
    return QTextCodec::codecForLocale()->mibEnum() == 106; // UTF-8
#endif
}

} // namespace

QByteArray host_path(const QString &path) {
    bool escaped = false;
    for (int i = 0; i < path.size() && !escaped; ++i)
        escaped = is_escape(path, i);
    if (!escaped)
        return QFile::encodeName(path);
    QByteArray bytes;
    int from = 0;
    for (int i = 0; i < path.size(); ++i) {
        if (!is_escape(path, i))
            continue;
        bytes += QFile::encodeName(path.mid(from, i - from));
        bytes += char(path.at(i).unicode() - ESCAPE_BASE);
        from = i + 1;
    }
    return bytes + QFile::encodeName(path.mid(from));
}

QString path_from_host(const QByteArray &bytes) {
    const QString decoded = QFile::decodeName(bytes);
    if (QFile::encodeName(decoded) == bytes)
        return decoded;
    const uchar *p = reinterpret_cast<const uchar *>(bytes.constData());
    const int size = bytes.size();
    QString path;
    // UTF-8 locales (nearly all): what is UTF-8 reads as such, every other byte is escaped.
    // Any other encoding: ASCII reads as itself and every other byte is escaped.
    const bool utf8 = locale_is_utf8();
    for (int i = 0; i < size;) {
        const int n = utf8 ? utf8_sequence(p + i, size - i) : (p[i] < 0x80 ? 1 : 0);
        if (n == 0) {
            path += QChar(ushort(ESCAPE_BASE + p[i]));
            ++i;
        } else {
            path += QString::fromUtf8(bytes.constData() + i, n);
            i += n;
        }
    }
    return path;
}

QString user_data_folder(QString *why) {
    const QByteArray data_home = qgetenv("XDG_DATA_HOME");
    if (data_home.startsWith('/'))
        return path_from_host(data_home);
    const QByteArray home = qgetenv("HOME");
    if (home.startsWith('/'))
        return path_from_host(home) + QStringLiteral("/.local/share");
    // Never the working folder, nor "/": a backup there is one nobody finds again.
    *why = data_home.isEmpty()
               ? QStringLiteral("HOME is not set")
               : QStringLiteral("XDG_DATA_HOME is not an absolute path, and HOME is not set");
    return QString();
}

QString absolute_host_path(const QString &path) {
    if (path.startsWith(QLatin1Char('/')))
        return QDir::cleanPath(path);
    char *const here = ::getcwd(nullptr, 0);
    if (!here)
        return QDir(path).absolutePath();
    const QString folder = path_from_host(QByteArray(here));
    std::free(here);
    return QDir::cleanPath(folder + QLatin1Char('/') + path);
}

QStringList program_arguments(int argc, char *argv[]) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << path_from_host(QByteArray(argv[i]));
    return arguments;
}

bool make_host_folder(const QString &path) {
    const QByteArray bytes = host_path(path);
    if (bytes.isEmpty())
        return false;
    // Each folder on the way down, the last one included.
    for (int end = bytes.indexOf('/', 1);; end = bytes.indexOf('/', end + 1)) {
        const QByteArray folder = end < 0 ? bytes : bytes.left(end);
        if (::mkdir(folder.constData(), 0777) != 0 && errno != EEXIST)
            return false;
        if (end < 0)
            break;
    }
    struct stat st;
    return ::stat(bytes.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

HostFileInfo::HostFileInfo(const QString &path) {
    struct stat st;
    if (::stat(host_path(path).constData(), &st) != 0)
        return;
    exists_ = true;
    dir_ = S_ISDIR(st.st_mode);
    file_ = S_ISREG(st.st_mode);
    size_ = st.st_size;
    identity_ =
        QByteArray::number(qulonglong(st.st_dev)) + ':' + QByteArray::number(qulonglong(st.st_ino));
}

QStringList host_folder_files(const QString &folder) {
    const QByteArray root = host_path(folder);
    QStringList names;
    DIR *dir = ::opendir(root.constData());
    if (!dir)
        return names;
    while (const dirent *entry = ::readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        struct stat st {};
        const QByteArray full = root + '/' + entry->d_name;
        if (::stat(full.constData(), &st) == 0 && S_ISREG(st.st_mode))
            names << path_from_host(QByteArray(entry->d_name));
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

bool read_whole_host_file(const QString &path, qint64 limit, QByteArray *bytes, int *error,
                          bool *too_large) {
    // read() to the end rather than the size stat gives: a pipe or a FIFO has none.
    const int fd = ::open(host_path(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        *error = errno;
        return false;
    }
    struct stat st;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        if (st.st_size > limit) {
            *too_large = true;
            ::close(fd);
            return false;
        }
        bytes->reserve(int(st.st_size));
    }
    char chunk[65536];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 || bytes->size() + n > limit) {
            *error = n < 0 ? errno : 0;
            *too_large = n >= 0;
            ::close(fd);
            return false;
        }
        if (n == 0)
            break;
        bytes->append(chunk, int(n));
    }
    ::close(fd);
    return true;
}
