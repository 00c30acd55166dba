// Anchor of the resource library; the text tables and Qt resource files join it.
namespace tavro::resources {
int anchor() { return 0; }
}  // namespace tavro::resources
