#include "app/save_dialog.h"

#include "app/dialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QWidget>

#include <windows.h>

#include <shobjidl.h>

#include <algorithm>
#include <vector>

namespace {

template <typename T> struct Released {
    T *p = nullptr;
    ~Released() {
        if (p)
            p->Release();
    }
};

const wchar_t *wide(const QString &text) {
    return reinterpret_cast<const wchar_t *>(text.utf16());
}

} // namespace

// Windows' own dialog, as Qt shows it, but with no default extension: Qt gives every save
// dialog the first listed extension as its default, and with one the dialog adds it to a name
// whose extension it does not know ("cart.bin" became "cart.bin.sfc" with the ROM types
// listed).
QString system_save_file_name(QWidget *parent, const QString &caption, const QString &dir,
                              const QString &filter) {
    Released<IFileSaveDialog> dialog;
    if (FAILED(CoCreateInstance(CLSID_FileSaveDialog, nullptr, CLSCTX_INPROC_SERVER,
                                IID_PPV_ARGS(&dialog.p))))
        return QFileDialog::getSaveFileName(parent, caption, dir, filter);
    DWORD options = 0;
    dialog.p->GetOptions(&options);
    dialog.p->SetOptions(options | FOS_OVERWRITEPROMPT | FOS_NOREADONLYRETURN | FOS_PATHMUSTEXIST |
                         FOS_FORCEFILESYSTEM);
    dialog.p->SetTitle(wide(caption));
    // The strings outlive the dialog's use of them.
    const std::vector<FileType> types = file_types(filter);
    std::vector<COMDLG_FILTERSPEC> listed;
    for (const FileType &type : types)
        listed.push_back({wide(type.name), wide(type.patterns)});
    if (!listed.empty()) {
        dialog.p->SetFileTypes(UINT(listed.size()), listed.data());
        // Shown with every file, which is also what Wine's dialog needs to keep a name as typed:
        // it adds the shown type's extension whether a default is set or not.
        const auto any = std::find_if(types.begin(), types.end(), [](const FileType &type) {
            return type.patterns == QLatin1String("*") || type.patterns == QLatin1String("*.*");
        });
        dialog.p->SetFileTypeIndex(any == types.end() ? 1 : UINT(any - types.begin()) + 1);
    }
    const QString folder = QDir::toNativeSeparators(QDir(dir).absolutePath());
    Released<IShellItem> start;
    if (SUCCEEDED(SHCreateItemFromParsingName(wide(folder), nullptr, IID_PPV_ARGS(&start.p))))
        dialog.p->SetFolder(start.p);
    const HWND owner = parent ? reinterpret_cast<HWND>(parent->window()->winId()) : nullptr;
    if (FAILED(dialog.p->Show(owner)))
        return QString(); // cancelled, or no dialog: nothing chosen either way
    Released<IShellItem> chosen;
    wchar_t *path = nullptr;
    if (FAILED(dialog.p->GetResult(&chosen.p)) ||
        FAILED(chosen.p->GetDisplayName(SIGDN_FILESYSPATH, &path)))
        return QString();
    const QString result = QDir::fromNativeSeparators(QString::fromWCharArray(path));
    CoTaskMemFree(path);
    return result;
}
