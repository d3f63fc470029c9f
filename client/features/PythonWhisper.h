#pragma once
// The whisper renewal's two name lists: list 0 holds the names that told this client they keep a
// conversation open, list 1 the names this client told so itself. Names compare as exact bytes;
// a list index other than 0 or 1 changes and finds nothing.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/Singleton.h"

class CPythonWhisper : public CSingleton<CPythonWhisper> {
public:
    enum EList : uint8_t { LIST_RECEIVED = 0, LIST_SENT = 1, LIST_COUNT = 2 };

    CPythonWhisper() = default;
    ~CPythonWhisper() override = default;

    // Appends the name unless an equal one is there.
    void AddName(const std::string& name, uint8_t list);
    // Removes every equal name.
    void RemoveName(const std::string& name, uint8_t list);
    bool HasName(const std::string& name, uint8_t list) const;

private:
    std::array<std::vector<std::string>, LIST_COUNT> m_lists;
};
