// placeholder: replaced by the math library
