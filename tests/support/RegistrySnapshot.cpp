#include "RegistrySnapshot.h"

#include "TestSupport.h"

RegistrySnapshot::RegistrySnapshot(HKEY root, const std::string& path) : root_(root), path_(path) {
    for (size_t at = path.find('\\'); at != std::string::npos; at = path.find('\\', at + 1))
        if (!RegistryKeyExists(root, path.substr(0, at)))
            missingParents_.push_back(path.substr(0, at));
    std::vector<std::string> pending{path};
    while (!pending.empty()) {
        std::string current = pending.back();
        pending.pop_back();
        const RegistryKey reader = OpenKey(root, current, KEY_READ);
        if (!reader) continue;
        if (current == path) existed_ = true;
        Key copy{current, {}};
        for (DWORD index = 0;; ++index) {
            char name[16384];
            DWORD nameSize = sizeof(name);
            DWORD type = 0;
            DWORD dataSize = 0;
            if (::RegEnumValueA(reader.Get(), index, name, &nameSize, nullptr, &type, nullptr,
                                &dataSize) != ERROR_SUCCESS)
                break;
            std::string data(dataSize, '\0');
            DWORD stored = dataSize;
            ::RegQueryValueExA(reader.Get(), name, nullptr, &type,
                               reinterpret_cast<BYTE*>(&data[0]), &stored);
            data.resize(stored);
            copy.values.push_back({name, type, data});
        }
        for (DWORD index = 0;; ++index) {
            char name[1024];
            DWORD nameSize = sizeof(name);
            if (::RegEnumKeyExA(reader.Get(), index, name, &nameSize, nullptr, nullptr, nullptr,
                                nullptr) != ERROR_SUCCESS)
                break;
            pending.push_back(current + "\\" + name);
        }
        keys_.push_back(copy);
    }
}

RegistrySnapshot::~RegistrySnapshot() { Restore(); }

void RegistrySnapshot::Restore() const {
    DeleteRegistryTree(root_, path_);
    for (const Key& key : keys_) {
        HKEY created = nullptr;
        if (::RegCreateKeyExA(root_, key.path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &created, nullptr) != ERROR_SUCCESS)
            continue;
        const RegistryKey owner(created);
        for (const Value& value : key.values)
            ::RegSetValueExA(created, value.name.c_str(), 0, value.type,
                             reinterpret_cast<const BYTE*>(value.data.data()),
                             static_cast<DWORD>(value.data.size()));
    }
    if (existed_) return;
    // RegDeleteKeyA leaves a key that has subkeys.
    for (auto parent = missingParents_.rbegin(); parent != missingParents_.rend(); ++parent)
        ::RegDeleteKeyA(root_, parent->c_str());
}
