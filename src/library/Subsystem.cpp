// Keeps the library non-empty while its classes are being written.
namespace vlm::library_subsystem { int anchor = 0; }
