#pragma once
// Marks the image library (DevIL and ILU) as initialised for the run.

namespace QELEngine {

class ILSystem {
public:
    // First call logs its creation block and initialises DevIL and ILU;
    // later calls return the instance.
    static ILSystem* create();
    static ILSystem* get();
    // Frees the record only: no library shut-down call is made.
    ~ILSystem();

private:
    ILSystem() = default;
};

} // namespace QELEngine
