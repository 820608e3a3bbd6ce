// A seam of the code under test (a struct of the system calls it makes, or
// one member of it) as it was when the object was made, put back when the
// object goes: a stand-in put in for a scope is gone however the scope ends.
#pragma once

template <typename T>
class SavedSeam {
public:
    explicit SavedSeam(T& seam) : seam_(seam), saved_(seam) {}
    // Puts `standIn` in for the life of the object.
    SavedSeam(T& seam, T standIn) : SavedSeam(seam) { seam_ = standIn; }
    ~SavedSeam() { seam_ = saved_; }
    SavedSeam(const SavedSeam&) = delete;
    SavedSeam& operator=(const SavedSeam&) = delete;

private:
    T& seam_;
    const T saved_;
};
