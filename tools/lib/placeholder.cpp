// keeps the data-tools library non-empty until its writers land
