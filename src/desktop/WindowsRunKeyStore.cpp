#include "desktop/WindowsRunKeyStore.h"

#ifdef Q_OS_WIN

#include <qt_windows.h>

namespace ladewart {

namespace {

// The registry API is used directly: QSettings treats "\" in a value name as a key separator,
// and the value names here are paths that must stay exactly as they are.
const wchar_t RunKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";

const wchar_t* Wide(const QString& text)
{
    return reinterpret_cast<const wchar_t*>(text.utf16());
}

} // namespace

void WindowsRunKeyStore::AddAutostartEntry(const QString& name, const QString& command)
{
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, RunKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return;
    const DWORD bytes = DWORD((command.size() + 1) * sizeof(wchar_t));
    RegSetValueExW(key, Wide(name), 0, REG_SZ, reinterpret_cast<const BYTE*>(Wide(command)), bytes);
    RegCloseKey(key);
}

void WindowsRunKeyStore::RemoveAutostartEntry(const QString& name)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, RunKey, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS)
        return;
    RegDeleteValueW(key, Wide(name));
    RegCloseKey(key);
}

bool WindowsRunKeyStore::HasAutostartEntry(const QString& name) const
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, RunKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return false;
    DWORD type = 0;
    DWORD bytes = 0;
    const bool found = RegQueryValueExW(key, Wide(name), nullptr, &type, nullptr, &bytes) == ERROR_SUCCESS;
    RegCloseKey(key);
    return found;
}

} // namespace ladewart

#endif
