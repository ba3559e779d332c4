/*
 * Gives a descriptor one owner at a time: moves hand it over, and copying is deleted so that two
 * objects cannot close the same number.
 */
#pragma once

namespace ridodi {

// A file descriptor closed when it ends.
class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : fd_(fd) {}
    // release() leaves -1 behind, so the source's destructor closes nothing.
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.release()) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept;
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor();
    int get() const { return fd_; }
    int release();
    explicit operator bool() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

} // namespace ridodi
