// The one source of the libraries that hold a precompiled header (cmake/VuroPch.cmake).
