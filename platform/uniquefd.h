#pragma once
// An open file descriptor with one owner: closed when its owner lets go of it.

#include <utility>

// Closes fd, ignoring the result; does nothing for a negative one.
void CloseFileDescriptor(int fd);

class UniqueFd
{
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd)
        : m_fd(fd)
    {
    }
    UniqueFd(UniqueFd &&other) noexcept
        : m_fd(std::exchange(other.m_fd, -1))
    {
    }
    UniqueFd &operator=(UniqueFd &&other) noexcept
    {
        if (this != &other)
            reset(std::exchange(other.m_fd, -1));
        return *this;
    }
    UniqueFd(const UniqueFd &) = delete;
    UniqueFd &operator=(const UniqueFd &) = delete;
    ~UniqueFd() { CloseFileDescriptor(m_fd); }

    int get() const { return m_fd; }
    bool isValid() const { return m_fd >= 0; }
    // Gives up ownership without closing.
    int release() { return std::exchange(m_fd, -1); }
    void reset(int fd = -1)
    {
        CloseFileDescriptor(m_fd);
        m_fd = fd;
    }

private:
    int m_fd = -1;
};
