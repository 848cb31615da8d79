#pragma once

// Standard error captured while the test watches report lines (written by any thread).

#include <QDir>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace test_support {

// Standard error goes to a file while it lives; text() reads what was written.
class StderrCapture {
public:
    StderrCapture()
        : path_(QDir::temp().filePath(QStringLiteral("stderr-capture-%1.txt").arg(::getpid())).toStdString()) {
        std::fflush(stderr);
        saved_ = ::dup(STDERR_FILENO);
        std::FILE* file = std::fopen(path_.c_str(), "w");
        ::dup2(::fileno(file), STDERR_FILENO);
        std::fclose(file);
    }
    ~StderrCapture() { restore(); }
    // What was written so far, while the capture goes on (for waiting on a line).
    std::string peek() const {
        std::fflush(stderr);
        std::ifstream in(path_);
        std::stringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }
    std::string text() {
        restore();
        std::ifstream in(path_);
        std::stringstream bytes;
        bytes << in.rdbuf();
        std::remove(path_.c_str());
        return bytes.str();
    }

private:
    void restore() {
        if (saved_ < 0) return;
        std::fflush(stderr);
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
        saved_ = -1;
    }
    std::string path_;
    int saved_ = -1;
};

}  // namespace test_support
