#pragma once
/// @file
/// Initialises the image library (DevIL and ILU) for the run; it decodes DDS
/// files, the other formats have decoders of their own.

namespace QELEngine {

/// The image library's record: made once by Engine::create, before any image is decoded.
class ILSystem {
public:
    /// First call logs its creation block and initialises DevIL and ILU;
    /// later calls return the instance.
    static ILSystem* create();
    /// The instance, or null before create.
    static ILSystem* get();
    /// Frees the record only: no library shut-down call is made.
    ~ILSystem();

private:
    ILSystem() = default;
};

} // namespace QELEngine
