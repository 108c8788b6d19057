// Keeps the library non-empty while its classes are being written.
namespace vlm::archives_subsystem { int anchor = 0; }
