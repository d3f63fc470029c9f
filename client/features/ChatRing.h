#pragma once
// A fixed ring of N entries, oldest first: the chat's history and the lists of lines each chat
// window shows. Adding to a full ring is refused (the caller drops its oldest entry first).
#include <array>
#include <cstddef>

template <typename T, size_t N>
class TChatRing {
public:
    size_t size() const { return m_count; }
    bool empty() const { return m_count == 0; }
    bool full() const { return m_count == N; }
    static constexpr size_t capacity() { return N; }

    // Index 0 is the oldest entry; the caller keeps index below size().
    T& operator[](size_t index) { return m_items[(m_head + index) % N]; }
    const T& operator[](size_t index) const { return m_items[(m_head + index) % N]; }
    T& front() { return (*this)[0]; }
    T& back() { return (*this)[m_count - 1]; }

    bool push_back(const T& item) {
        if (full()) return false;
        m_items[(m_head + m_count) % N] = item;
        ++m_count;
        return true;
    }
    bool push_front(const T& item) {
        if (full()) return false;
        m_head = (m_head + N - 1) % N;
        m_items[m_head] = item;
        ++m_count;
        return true;
    }
    void pop_front() {
        if (empty()) return;
        m_head = (m_head + 1) % N;
        --m_count;
    }
    void clear() {
        m_head = 0;
        m_count = 0;
    }
    // Removes the entries the predicate picks, keeping the order of the others.
    template <typename Predicate>
    void erase_if(Predicate remove) {
        size_t kept = 0;
        for (size_t i = 0; i < m_count; ++i) {
            T item = (*this)[i];
            if (!remove(item)) (*this)[kept++] = item;
        }
        m_count = kept;
    }

private:
    std::array<T, N> m_items{};
    size_t m_head = 0;
    size_t m_count = 0;
};
