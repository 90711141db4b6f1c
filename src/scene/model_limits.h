#pragma once
// The largest size of any number in a model: positions, normals and
// texture coordinates. Shared by the model reader and qel-import.
//
// Why a million: a float keeps 24 bits, so at a million units apart two
// neighbouring positions are a sixteenth of a unit apart (the demo's cube is
// ten units across): beyond that, shapes visibly lose their form, and the
// physics, which subtracts and squares positions, loses contacts and lets
// bodies fall through. Products of such numbers (lengths, cross products,
// inertia) also stay far from float overflow.
namespace QELEngine {

constexpr float kMaxModelValue = 1e6f;

} // namespace QELEngine
